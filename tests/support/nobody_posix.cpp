/*
 * Tries the switch to nobody for real: after the cheap checks, a probe child runs `true` behind
 * the same setpriv options runScanTool uses, and anything but exit 0 counts as a refusal.
 */
#include "scan_process.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

std::string whyNoNobody() {
    if (geteuid() != 0) {
        return "not root: cannot switch to nobody";
    }
    if (!getpwnam("nobody") || !getgrnam("nogroup")) {
        return "no user nobody or group nogroup";
    }
    ProcessOptions options;
    options.argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "true"};
    Process probe;
    if (!probe.start(options)) {
        return "setpriv cannot run a program as nobody";
    }
    std::optional<int> status = probe.wait(-1);
    if (!status || exitCode(*status) != 0) {
        return "setpriv cannot run a program as nobody";
    }
    return "";
}
