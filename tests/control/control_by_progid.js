// Drives the control the way other tools do: created by ProgID, every method called by name with
// script types. Exits 0 when every call answered as expected; prints the first failure otherwise.
// Argument: a loopback port on which nobody listens (a script cannot pump the control's events).
function check(ok, what) {
    if (!ok) {
        WScript.Echo("FAILED: " + what);
        WScript.Quit(1);
    }
}

var control = new ActiveXObject("VoZadora.VoZadoraCtrl.1");
var port = parseInt(WScript.Arguments(0), 10);
check(control.Initialize(200) === true, "Initialize");
check(control.SetIntParam("VERSION", 67306752) === true, "SetIntParam");
check(control.SetStringParam("USERNAME", "operator") === true, "SetStringParam");
var link = control.Connect("127.0.0.1", port);
check(typeof link === "number" && link > 0, "Connect returns a link number");
check(control.GetIntParam("D_ID") === 0, "GetIntParam outside an event");
check(control.GetResultInt("R_RESULT") === 0, "GetResultInt outside an event");
check(control.GetStringParam("D_NAME") === "", "GetStringParam outside an event");
check(control.GetResultString("R_GUID") === "", "GetResultString outside an event");
check(control.Disconnect(link) === true, "Disconnect");
check(control.Disconnect(0) === true, "Disconnect 0");
var refused = false;
try {
    control.Connect("127.0.0.1");
} catch (e) {
    refused = true;
}
check(refused, "a call with a missing argument fails");
check(control.Uninitialize() === true, "Uninitialize");
WScript.Quit(0);
