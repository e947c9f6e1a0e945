"""The window manager's close (the title bar's button, Alt+F4): a WM_DELETE_WINDOW
client message to the window, as a window manager sends it. Xvfb runs no window
manager, so the tests send the message themselves, through libX11."""

import ctypes
import ctypes.util

from xreal import Failure

CLIENT_MESSAGE = 33


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _x11():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x


def close_window(display, wid):
    """Asks window wid on display (":N") to close, as the title bar's close button does."""
    x = _x11()
    d = x.XOpenDisplay(display.encode())
    if not d:
        raise Failure("cannot open display %s" % display)
    try:
        ev = _Event()
        ev.xclient.type = CLIENT_MESSAGE
        ev.xclient.window = int(wid)
        ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
        ev.xclient.l[1] = 0  # CurrentTime
        if not x.XSendEvent(d, int(wid), 0, 0, ctypes.byref(ev)):
            raise Failure("the close message could not be sent to window %s" % wid)
        x.XFlush(d)
    finally:
        x.XCloseDisplay(d)
