/*
 * Reads one text command line, runs it against the simulator's hosts and hands a single answer
 * line, "OK ..." or "ERR ...", to a callback. SplitWords cuts the line into words. ExecuteCommand
 * handles "die" and "wait" itself and passes every other verb to Run. Run checks the word count
 * with ExpectWords, picks hosts with SelectHosts, parses numbers with the helpers above it, then
 * acts on each chosen Host. Any bad input throws CommandError, which ExecuteCommand turns into the
 * "ERR" answer. Only `wait` can answer later: its answer comes from the Host once the count is
 * reached or the time runs out.
 */
#include "hostsim/Simulator.h"

#include "protocol/Codec.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>

namespace hostsim
{

namespace
{

using Json = nlohmann::ordered_json;

// One word of a command line, with its quotes already removed.
struct Word
{
    std::string text;
    // `send` reads this to keep a quoted number as text.
    bool quoted = false; // some of it was in double quotes
};

// A bad command: its message becomes the "ERR" answer.
struct CommandError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Words are split at spaces and tabs. A double-quoted stretch may sit anywhere inside a word and
// may hold blanks. Inside quotes a backslash takes the next character literally. For example, a"b
// c"d gives one word `ab cd`, marked quoted, and "" gives an empty quoted word. A quote left open
// throws.
std::vector<Word> SplitWords(const std::string& line)
{
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size())
    {
        if (line[i] == ' ' || line[i] == '\t')
        {
            ++i;
            continue;
        }
        Word w;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
        {
            if (line[i] != '"')
            {
                w.text += line[i++];
                continue;
            }
            w.quoted = true;
            ++i;
            while (i < line.size() && line[i] != '"')
            {
                // A backslash that is the last character of the line has nothing to escape, so it
                // is kept as it is.
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                w.text += line[i++];
            }
            if (i == line.size())
                throw CommandError("unterminated quote");
            ++i;
        }
        words.push_back(std::move(w));
    }
    return words;
}

// The whole text must be a decimal integer within [low, high], bounds included. std::from_chars
// takes a leading '-' but no '+' or blanks. Empty text, trailing characters or a value outside
// int64 all give nullopt.
std::optional<std::int64_t> ParseInteger(const std::string& text, std::int64_t low, std::int64_t high)
{
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, v);
    if (error != std::errc() || at != end || v < low || v > high)
        return std::nullopt;
    return v;
}

// Parses word i as an int32. If the word is absent, the error says what is missing.
std::int32_t Int32Arg(const std::vector<Word>& words, std::size_t i, const char* what)
{
    if (i >= words.size())
        throw CommandError(std::string("missing ") + what);
    const auto v = ParseInteger(words[i].text, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max());
    if (!v)
        throw CommandError(std::string(what) + " \"" + words[i].text + "\" is not a 32-bit integer");
    return static_cast<std::int32_t>(*v);
}

// Precondition: i < words.size(), because unlike Int32Arg this does not check. Every caller checks
// the word count first.
std::int64_t Count(const std::vector<Word>& words, std::size_t i, const char* what, std::int64_t high)
{
    const auto v = ParseInteger(words[i].text, 0, high);
    if (!v)
        throw CommandError(std::string(what) + " \"" + words[i].text + "\" is not a number from 0 to " +
                           std::to_string(high));
    return *v;
}

// The counts include the verb itself. For example, "held 1" has 2 words.
void ExpectWords(const std::vector<Word>& words, std::size_t low, std::size_t high, const char* usage)
{
    if (words.size() < low || words.size() > high)
        throw CommandError(std::string("usage: ") + usage);
}

// The hosts a command names: one by its number, or all with "*".
std::vector<Host*> SelectHosts(Simulator& sim, const std::vector<Word>& words)
{
    // Host numbers are 1-based. With no hosts, every number fails here, and "*" selects nobody.
    if (words.size() < 2)
        throw CommandError("missing host number (1 to " + std::to_string(sim.hosts().size()) + ", or *)");
    std::vector<Host*> hosts;
    if (words[1].text == "*")
    {
        for (auto& h : sim.hosts())
            hosts.push_back(h.get());
        return hosts;
    }
    const auto n = ParseInteger(words[1].text, 1, static_cast<std::int64_t>(sim.hosts().size()));
    if (!n)
        throw CommandError("no host \"" + words[1].text + "\" (hosts are 1 to " +
                           std::to_string(sim.hosts().size()) + ", or *)");
    hosts.push_back(sim.hosts()[static_cast<std::size_t>(*n - 1)].get());
    return hosts;
}

// Integer params become JSON numbers and text params become JSON strings, in the message's order,
// because ordered_json keeps insertion order. If a key repeats, the later value replaces the
// earlier one.
Json ParamsJson(const protocol::Message& m)
{
    Json params = Json::object();
    for (const protocol::Param& p : m.params)
    {
        if (const auto* i = std::get_if<std::int32_t>(&p.value))
            params[p.key] = *i;
        else
            params[p.key] = std::get<std::string>(p.value);
    }
    return params;
}

// A Json dump that never throws on texts that are not UTF-8 (none get through the decoder, but the
// answer must not be where that is found out).
std::string Dump(const Json& j)
{
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The list that `help` returns. Run repeats these usage texts in its own errors, so a change here
// belongs there too.
const char* const kHelp[] = {
    "help",
    "hosts",
    "received <host> [clear]",
    "held <host>",
    "devices <host>",
    "wait <host> <NAME> [count] [timeout-ms]",
    "login <host> accept|refuse [code]",
    "keepalive <host> on|off",
    "delay <host> <ms>",
    "drop <host>",
    "ctrl-status <host> <ctrl> <status>",
    "door-status <host> <ctrl> <door> <status>",
    "workmode <host> <ctrl> <door> <mode>",
    "remove <host> <ctrl> [door]",
    "send <host> <NAME> [KEY=VALUE ...]",
    "garbage <host> [junk|oversize|stall]",
    "down <host>",
    "up <host>",
    "die",
    "quit",
};

// Runs a command whose answer is known at once; `wait` is handled by the caller.
std::string Run(Simulator& sim, const std::vector<Word>& words)
{
    // Each branch returns an "OK" answer or throws CommandError. Words after `help` are not
    // checked.
    const std::string& verb = words[0].text;
    if (verb == "help")
    {
        Json list = Json::array();
        for (const char* usage : kHelp)
            list.push_back(usage);
        return "OK " + Dump(list);
    }
    if (verb == "hosts")
    {
        ExpectWords(words, 1, 1, "hosts");
        Json list = Json::array();
        for (auto& h : sim.hosts())
            list.push_back({{"host", h->number()},
                            {"name", h->name()},
                            {"port", h->port()},
                            {"links", h->linkCount()},
                            {"loggedIn", h->loggedInCount()}});
        return "OK " + Dump(list);
    }
    if (verb == "held")
    {
        // Lists only the doors whose onEmergency is not Switch, that is, those that fail or
        // ignore.
        ExpectWords(words, 2, 2, "held <host>");
        Json list = Json::array();
        for (Host* h : SelectHosts(sim, words))
            for (const Controller& c : h->controllers())
                for (const Door& d : c.doors)
                    if (d.onEmergency != Emergency::Switch)
                        list.push_back(
                            {{"host", h->number()},
                             {"ctrl", c.id},
                             {"door", d.id},
                             {"onEmergency", d.onEmergency == Emergency::Fail ? "fail" : "ignore"}});
        return "OK " + Dump(list);
    }
    if (verb == "devices")
    {
        ExpectWords(words, 2, 2, "devices <host>");
        Json list = Json::array();
        for (Host* h : SelectHosts(sim, words))
            for (const Controller& c : h->controllers())
            {
                Json doors = Json::array();
                for (const Door& d : c.doors)
                    doors.push_back({{"door", d.id}, {"workMode", d.workMode}});
                list.push_back({{"host", h->number()}, {"ctrl", c.id}, {"doors", std::move(doors)}});
            }
        return "OK " + Dump(list);
    }
    if (verb == "received")
    {
        ExpectWords(words, 2, 3, "received <host> [clear]");
        // The list is built before clearing, so `received 1 clear` still shows what it clears.
        // Clearing also resets the counts that `wait` reads.
        if (words.size() == 3 && words[2].text != "clear")
            throw CommandError("usage: received <host> [clear]");
        Json list = Json::array();
        for (Host* h : SelectHosts(sim, words))
        {
            for (const Received& r : h->received())
                list.push_back({{"host", h->number()},
                                {"link", r.link},
                                {"name", r.message.name},
                                {"params", ParamsJson(r.message)}});
            if (words.size() == 3)
                h->ClearReceived();
        }
        return "OK " + Dump(list);
    }
    if (verb == "login")
    {
        ExpectWords(words, 3, 4, "login <host> accept|refuse [code]");
        // Left empty, this means accept. With `refuse` and no code given, the code is 1.
        std::optional<std::int32_t> refusal;
        if (words[2].text == "refuse")
        {
            refusal = words.size() == 4 ? Int32Arg(words, 3, "code") : 1;
            // The client takes an R_RESULT of 0 as an accepted login.
            if (*refusal == 0)
                throw CommandError("a refusal code must not be 0, which means accepted");
        }
        else if (words[2].text != "accept" || words.size() == 4)
            throw CommandError("usage: login <host> accept|refuse [code]");
        for (Host* h : SelectHosts(sim, words))
            h->SetLoginRefusal(refusal);
        return "OK";
    }
    if (verb == "keepalive")
    {
        ExpectWords(words, 3, 3, "keepalive <host> on|off");
        if (words[2].text != "on" && words[2].text != "off")
            throw CommandError("usage: keepalive <host> on|off");
        for (Host* h : SelectHosts(sim, words))
            h->SetKeepAlive(words[2].text == "on");
        return "OK";
    }
    if (verb == "delay")
    {
        ExpectWords(words, 3, 3, "delay <host> <ms>");
        // The delay must be 0 to 3600000 ms.
        const auto ms = Count(words, 2, "delay", 3600000);
        for (Host* h : SelectHosts(sim, words))
            h->SetSendDelay(std::chrono::milliseconds(ms));
        return "OK";
    }
    if (verb == "drop")
    {
        ExpectWords(words, 2, 2, "drop <host>");
        int dropped = 0;
        for (Host* h : SelectHosts(sim, words))
            dropped += h->DropLinks();
        // The number answered is the count of links closed, over all chosen hosts.
        return "OK " + std::to_string(dropped);
    }
    if (verb == "ctrl-status" || verb == "door-status" || verb == "workmode" || verb == "remove")
    {
        // True for door-status and workmode, whose third argument is a door.
        const bool door = verb != "ctrl-status" && verb != "remove";
        const char* usage = verb == "ctrl-status"   ? "ctrl-status <host> <ctrl> <status>"
                            : verb == "door-status" ? "door-status <host> <ctrl> <door> <status>"
                            : verb == "workmode"    ? "workmode <host> <ctrl> <door> <mode>"
                                                    : "remove <host> <ctrl> [door]";
        if (verb == "remove")
            ExpectWords(words, 3, 4, usage);
        else
            ExpectWords(words, door ? 5 : 4, door ? 5 : 4, usage);
        const std::vector<Host*> hosts = SelectHosts(sim, words);
        const std::int32_t ctrl = Int32Arg(words, 2, "controller");
        // Arguments are checked before anything changes; with "*" the hosts that lack the device are
        // passed over.
        const std::int32_t a = words.size() > 3 ? Int32Arg(words, 3, door ? "door" : "status") : -1;
        const std::int32_t b =
            words.size() > 4 ? Int32Arg(words, 4, verb == "workmode" ? "work mode" : "status") : 0;
        // Counts the hosts where the device existed. For example, "door-status * 2 0 1" on three
        // hosts, two of which have controller 2 with door 0, gives 2 and answers OK.
        int found = 0;
        for (Host* h : hosts)
        {
            if (verb == "ctrl-status")
                found += h->SetCtrlStatus(ctrl, a);
            else if (verb == "door-status")
                found += h->SetDoorStatus(ctrl, a, b);
            else if (verb == "workmode")
                found += h->SetWorkMode(ctrl, a, b);
            else
                found += h->Remove(ctrl, a);
        }
        if (found == 0)
            throw CommandError(hosts.size() == 1 ? "host " + std::to_string(hosts[0]->number()) +
                                                       " has no such controller or door"
                                                 : std::string("no host has that controller or door"));
        return "OK";
    }
    if (verb == "send")
    {
        if (words.size() < 3)
            throw CommandError("usage: send <host> <NAME> [KEY=VALUE ...]");
        // Word 2 is the message name, and each later word is one parameter.
        protocol::Message message(words[2].text);
        for (std::size_t i = 3; i < words.size(); ++i)
        {
            const std::string& w = words[i].text;
            // The word is split at its first '=', so a value may contain '='. An empty key is
            // refused. An empty value is not a number, so it is sent as text.
            const auto eq = w.find('=');
            if (eq == std::string::npos || eq == 0)
                throw CommandError("\"" + w + "\" is not KEY=VALUE");
            const std::string key = w.substr(0, eq);
            const std::string value = w.substr(eq + 1);
            const auto number = ParseInteger(value, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max());
            // A quoted word is always sent as text. For example, K=5 sends the integer 5, while
            // K="5" and "K"=5 both send the text "5".
            if (number && !words[i].quoted)
                message.SetInt(key, static_cast<std::int32_t>(*number));
            else
                message.SetText(key, value);
        }
        // The message is checked once, before any host sends it, so a bad message reaches no link.
        if (const protocol::Error error = protocol::Check(message); error != protocol::Error::None)
            throw CommandError(std::string("cannot send that message: ") + protocol::ErrorText(error));
        int sent = 0;
        for (Host* h : SelectHosts(sim, words))
            sent += h->Broadcast(message);
        // Counts the logged-in links that got the message, over all chosen hosts.
        return "OK " + std::to_string(sent);
    }
    if (verb == "garbage")
    {
        ExpectWords(words, 2, 3, "garbage <host> [junk|oversize|stall]");
        // With no kind given, the junk bytes are sent.
        const std::string kind = words.size() == 3 ? words[2].text : "junk";
        std::string bytes;
        if (kind == "junk")
            bytes = "\xff\xfe this is no frame \x00\x01\x02\r\n";
        else if (kind == "oversize")
            bytes = std::string("\x00\x10\x00\x00", 4) + std::string(64, 'x'); // 1 MiB announced
        else if (kind == "stall")
            bytes = protocol::Encode(protocol::Message("DOOR_WORKMODE").SetInt("C_ID", 1)).substr(0, 7);
        else
            throw CommandError("usage: garbage <host> [junk|oversize|stall]");
        int links = 0;
        for (Host* h : SelectHosts(sim, words))
            links += h->SendRawToAll(bytes);
        return "OK " + std::to_string(links);
    }
    if (verb == "down")
    {
        ExpectWords(words, 2, 2, "down <host>");
        int dropped = 0;
        for (Host* h : SelectHosts(sim, words))
            dropped += h->Down();
        return "OK " + std::to_string(dropped);
    }
    if (verb == "up")
    {
        ExpectWords(words, 2, 2, "up <host>");
        std::string failures;
        // Every chosen host is tried even after one fails. For example, if hosts 2 and 3 fail, the
        // answer is "ERR cannot listen: host 2, ...; host 3, ...", though the other hosts are
        // listening again.
        for (Host* h : SelectHosts(sim, words))
            if (const std::string why = h->Up(); !why.empty())
                failures +=
                    (failures.empty() ? "" : "; ") + ("host " + std::to_string(h->number()) + ", " + why);
        if (!failures.empty())
            throw CommandError("cannot listen: " + failures);
        return "OK";
    }
    if (verb == "quit")
    {
        ExpectWords(words, 1, 1, "quit");
        sim.Quit();
        return "OK";
    }
    // "die" and "wait" never get here, because ExecuteCommand takes them first.
    throw CommandError("unknown command \"" + verb + "\" (try help)");
}

} // namespace

// The answer callback is called once per line. For `wait` that call may come after this function
// returns, from the Host's timer or message handling. Only CommandError is caught, so other
// exceptions thrown here reach the caller.
void ExecuteCommand(Simulator& sim, const std::string& line, std::function<void(std::string)> answer)
{
    try
    {
        const std::vector<Word> words = SplitWords(line);
        if (words.empty())
            throw CommandError("empty command");
        if (words[0].text == "die")
        {
            ExpectWords(words, 1, 1, "die");
            // The answer is given before DieSoon is asked to end the simulator.
            answer("OK");
            sim.DieSoon();
            return;
        }
        if (words[0].text != "wait")
        {
            answer(Run(sim, words));
            return;
        }
        ExpectWords(words, 3, 5, "wait <host> <NAME> [count] [timeout-ms]");
        const std::vector<Host*> hosts = SelectHosts(sim, words);
        // "*" passes this check only when the simulator has exactly one host.
        if (hosts.size() != 1)
            throw CommandError("wait needs one host");
        // The count defaults to 1 and may be up to 1e9. A count of 0 is reached at once.
        const std::size_t count =
            words.size() > 3 ? static_cast<std::size_t>(Count(words, 3, "count", 1000000000)) : 1;
        // The timeout defaults to 5000 ms and may be up to one hour.
        const auto timeout =
            std::chrono::milliseconds(words.size() > 4 ? Count(words, 4, "timeout", 3600000) : 5000);
        const std::string name = words[2].text;
        // The callback keeps copies of the answer callback, the name and the count, because it may
        // run after this function has returned. If enough messages were already counted, WaitFor
        // calls it before returning.
        hosts[0]->WaitFor(name, count, timeout,
                          [answer, name, count](bool reached, std::size_t seen)
                          {
                              answer(reached ? "OK " + std::to_string(seen)
                                             : "ERR timeout: " + std::to_string(seen) + " of " +
                                                   std::to_string(count) + " " + name);
                          });
    }
    catch (const CommandError& e)
    {
        answer(std::string("ERR ") + e.what());
    }
}

} // namespace hostsim
