#!/usr/bin/python3
"""Drives the real program over the session bus, as another program would.

Usage: conversation_client.py VANTREL INI START_PROJECT BIG_PROJECT SAVE_PATH
Exits 0 when every answer is as expected.
"""
import os
import signal
import subprocess
import sys
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

SERVICE = "com.oru.Vantrel"
OBJECT = "/Data"
INTERFACE = "com.oru.Vantrel.Data"

program, ini, start_project, big_project, save_path = sys.argv[1:6]
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


def launch(*args):
    env = dict(os.environ, VANTREL_INI=ini, QT_QPA_PLATFORM="xcb")
    return subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", program, *args],
                            env=env, start_new_session=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop(process):
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    process.wait(timeout=30)


def gdbus(line):
    out = subprocess.run(["gdbus", "call", "--session", "--dest", SERVICE, "--object-path", OBJECT,
                          "--method", INTERFACE + ".Request", line],
                         capture_output=True, text=True, timeout=30)
    return out.stdout.strip()


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
first = launch(start_project)
try:
    deadline = time.time() + 60
    while not bus.name_has_owner(SERVICE) and time.time() < deadline:
        time.sleep(0.1)
    if not bus.name_has_owner(SERVICE):
        sys.exit("the program never took the bus name")
    owner = bus.get_name_owner(SERVICE)
    data = dbus.Interface(bus.get_object(SERVICE, OBJECT), INTERFACE)

    def request(line):
        item, text = data.Request(line, timeout=30)
        return str(item), str(text)

    check("gdbus GETPHOTOLIST", gdbus("GETPHOTOLIST"), "('GETPHOTOLIST', '1 1 2 3')")
    check("getunits", request("getunits"), ("getunits", "1 m"))
    check("GETNUM3DPOINTS", request("GETNUM3DPOINTS"), ("GETNUM3DPOINTS", "1 0"))
    check("MP", request("MP 2 50 10.5 20"), ("MP", "1"))
    check("MP again", request("MP 2 50 10.5 20"), ("MP", "0"))
    check("GETNEXTPOINTID", request("GETNEXTPOINTID"), ("GETNEXTPOINTID", "1 51"))
    check("FROB", request("FROB"), ("FROB", "Illegal request"))
    try:
        request("   ")
        failures.append("an empty request was answered")
    except dbus.DBusException as e:
        check("empty request", e.get_dbus_name(), SERVICE + ".Error.Refused")
    # Modified by MP: no open may discard it.
    check("OPENPROJECT modified", request("OPENPROJECT " + big_project), ("OPENPROJECT", "0"))
    check("SAVEPROJECT", request(f'SAVEPROJECT "{save_path}"'), ("SAVEPROJECT", "1"))
    with open(save_path, "rb") as saved:
        check("saved header", saved.read(11), b"BcProject\r\n")

    # A second instance runs without the server and leaves the name alone.
    second = launch()
    time.sleep(5)
    check("second instance alive", second.poll(), None)
    check("owner after a second instance", bus.get_name_owner(SERVICE), owner)
    stop(second)

    # A request sent while the open runs is answered after it, on the new
    # project.
    loop = GLib.MainLoop()
    order = []

    def answered(name):
        def handler(item, text):
            order.append((name, str(text)))
            if len(order) == 2:
                loop.quit()
        return handler

    def failed(error):
        order.append(("error", str(error)))
        loop.quit()

    data.Request("OPENPROJECT " + big_project, timeout=60,
                 reply_handler=answered("open"), error_handler=failed)
    data.Request("GETPHOTOLIST", timeout=60,
                 reply_handler=answered("photos"), error_handler=failed)
    GLib.timeout_add_seconds(60, loop.quit)
    loop.run()
    photos = "1" + "".join(f" {n}" for n in range(1, 2001))
    check("answers around the open", order, [("open", "1"), ("photos", photos)])
finally:
    stop(first)

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
