/*
 * Tests that the CVoZadora client turns each of its operations into exactly one dispatch call on
 * the attached control, with the dispatch id and argument encodings the control expects. They also
 * check that it converts whatever the control answers into the operation's return type. A fixture
 * binds the client to a FakeControl, which records each call in m_calls and can be told to answer
 * with a value (Answer) or to reject a dispatch id (Fail). The shared Operations table drives both
 * the call-shape test and the failure test, so an operation added there is checked by both.
 */
#include "client/VoZadora.h"
#include "client/VoZadoraIds.h"
#include "tests/support/FakeControl.h"

#include <gtest/gtest.h>
#include <functional>

namespace
{
// One row of the table: a label for failure messages, a lambda that runs the operation on a
// client, and the call the control must receive.
struct Operation
{
    const char* name;
    std::function<long(CVoZadora&)> call; // the operation's result as a number (a text's length)
    // The dispatch id followed by each argument rendered as "TYPE:value", in call order; for
    // example Connect must arrive as id 4 with a BSTR host and an I4 port.
    FakeCall sent;
};

// Every operation, with the dispatch id and argument types the control expects.
const std::vector<Operation>& Operations()
{
    // Built once, on first use; the arguments include a negative number (-3) and an empty text, so
    // the encodings of both are pinned down.
    static const std::vector<Operation> ops = {
        {"Initialize", [](CVoZadora& c) { return long{c.Initialize(200)}; }, {1, {L"I2:200"}}},
        {"Uninitialize", [](CVoZadora& c) { return long{c.Uninitialize()}; }, {2, {}}},
        {"Connect",
         [](CVoZadora& c) { return c.Connect(L"127.0.0.1", 9987); },
         {4, {L"BSTR:127.0.0.1", L"I4:9987"}}},
        {"Disconnect", [](CVoZadora& c) { return long{c.Disconnect(7)}; }, {5, {L"I4:7"}}},
        {"SendRequest",
         [](CVoZadora& c) { return long{c.SendRequest(L"CHECK_ALIVE", 7)}; },
         {6, {L"BSTR:CHECK_ALIVE", L"I4:7"}}},
        {"SetIntParam",
         [](CVoZadora& c) { return long{c.SetIntParam(L"VERSION", -3)}; },
         {7, {L"BSTR:VERSION", L"I4:-3"}}},
        {"SetStringParam",
         [](CVoZadora& c) { return long{c.SetStringParam(L"USERNAME", L"")}; },
         {11, {L"BSTR:USERNAME", L"BSTR:"}}},
        {"GetResultInt", [](CVoZadora& c) { return c.GetResultInt(L"R_RESULT"); }, {13, {L"BSTR:R_RESULT"}}},
        {"GetResultString",
         [](CVoZadora& c) { return long(c.GetResultString(L"R_GUID").size()); },
         {17, {L"BSTR:R_GUID"}}},
        {"GetIntParam", [](CVoZadora& c) { return c.GetIntParam(L"C_ID"); }, {19, {L"BSTR:C_ID"}}},
        {"GetStringParam",
         [](CVoZadora& c) { return long(c.GetStringParam(L"C_NAME").size()); },
         {23, {L"BSTR:C_NAME"}}},
    };
    return ops;
}

// Each test gets a fresh fake and a client bound to that fake's IDispatch.
struct ClientFixture : testing::Test
{
    ComPtr<FakeControl> fake = FakeControl::Make();
    CVoZadora client;
    ClientFixture() { client.AttachControl(ComPtr<IDispatch>(static_cast<IDispatch*>(fake.get()))); }
};
} // namespace

TEST_F(ClientFixture, EachOperationIsOneCallByItsDispatchIdWithTheContractsTypes)
{
    for (const Operation& op : Operations())
    {
        // Cleared per operation so the comparison sees only that operation's calls; a second or
        // retried call would show as an extra element.
        fake->m_calls.clear();
        op.call(client);
        EXPECT_EQ(fake->m_calls, std::vector<FakeCall>{op.sent}) << op.name;
    }
}

TEST_F(ClientFixture, ResultsAreCoercedFromWhatTheControlAnswers)
{
    fake->Answer(DISPID_VZ_INITIALIZE, L"", Variant::Bool(true)); // VARIANT_TRUE is -1
    EXPECT_EQ(client.Initialize(200), TRUE);
    fake->Answer(DISPID_VZ_INITIALIZE, L"", Variant::Bool(false));
    EXPECT_EQ(client.Initialize(200), FALSE);
    // Any nonzero integer answer counts as TRUE for a BOOL result, just as VARIANT_TRUE (-1) does.
    fake->Answer(DISPID_VZ_DISCONNECT, L"", Variant::Int4(1));
    EXPECT_EQ(client.Disconnect(3), TRUE);

    // Integer results are widened from any variant type (the I2 12 becomes 12), and text is
    // parsed, so "257" reads as 257.
    fake->Answer(DISPID_VZ_CONNECT, L"", Variant::Int2(12));
    EXPECT_EQ(client.Connect(L"h", 1), 12);
    fake->Answer(DISPID_VZ_GET_RESULT_INT, L"R_GP", Variant::String(L"257"));
    EXPECT_EQ(client.GetResultInt(L"R_GP"), 257);
    fake->Answer(DISPID_VZ_GET_RESULT_STRING, L"R_GUID", Variant::String(L"0123ABCD"));
    EXPECT_EQ(client.GetResultString(L"R_GUID"), L"0123ABCD");
    // Text results turn numbers into their decimal text, so the I4 42 reads as L"42".
    fake->Answer(DISPID_VZ_GET_STRING_PARAM, L"H_NAME", Variant::Int4(42));
    EXPECT_EQ(client.GetStringParam(L"H_NAME"), L"42");
}

// A call that the control rejects is that operation's failure result, never an exception.
TEST_F(ClientFixture, ARejectedCallOrAMissingControlGivesTheFailureResult)
{
    // The same ids as the table, so every operation is rejected; the prepared answer of 9 shows
    // that a rejection wins over an answer.
    for (DISPID id : {1, 2, 4, 5, 6, 7, 11, 13, 17, 19, 23})
    {
        fake->Fail(id);
        fake->Answer(id, L"", Variant::Int4(9)); // would be the answer if the call went through
    }
    // A client that was never given a control; each operation must still return 0.
    CVoZadora unbound;
    for (const Operation& op : Operations())
    {
        // Starts at -1 so a throw that skips the assignment cannot pass as the expected 0.
        long result = -1;
        EXPECT_NO_THROW(result = op.call(client)) << op.name;
        EXPECT_EQ(result, 0) << op.name;
        EXPECT_EQ(op.call(unbound), 0) << op.name;
    }
    // A control that answers with something that is no number still gives 0.
    fake->ClearFailures();
    // Once failures are cleared the call reaches the control, but text that cannot be converted to
    // a number falls back to 0.
    fake->Answer(DISPID_VZ_CONNECT, L"", Variant::String(L"not a number"));
    EXPECT_EQ(client.Connect(L"h", 1), 0);
}
