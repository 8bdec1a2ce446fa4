#pragma once

#include <QString>

// Whether a compositing manager runs, so a window may be translucent: without
// one the transparent parts of a window show as black. On X11 a compositor
// owns the selection "_NET_WM_CM_S<screen>"; a Wayland session always
// composites; the offscreen and minimal platforms (tests, screenshots) and a
// platform that cannot be asked count as none, so the fallback is the opaque
// look. Main thread only.
class Compositing
{
public:
    static bool isRunning();
    // The answer for a platform plugin name, given what the X server says
    // (used for "xcb" only).
    static bool isRunningOn(const QString &platformName, bool x11SelectionOwned);

private:
    static bool x11SelectionOwned();
};
