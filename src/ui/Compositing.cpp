/*
 * Decides whether a compositing manager runs, using the Qt platform plugin name. On xcb it also
 * asks the X server whether the compositor selection of the current screen has an owner.
 * isRunningOn holds the decision by itself, so it can be checked without a display.
 */
#include "ui/Compositing.h"

#include <QGuiApplication>

#include <cstdlib>

#ifdef SWEEPLING_HAVE_XCB
#include <xcb/xcb.h>
#endif

bool Compositing::isRunning()
{
    const QString platform = QGuiApplication::platformName();
    // The && means the X server is never asked on any other platform.
    return isRunningOn(platform, platform == QLatin1String("xcb") && x11SelectionOwned());
}

bool Compositing::isRunningOn(const QString &platformName, bool x11SelectionOwned)
{
    if (platformName == QLatin1String("xcb"))
        return x11SelectionOwned;
    return platformName.startsWith(QLatin1String("wayland"));
}

bool Compositing::x11SelectionOwned()
{
#ifdef SWEEPLING_HAVE_XCB
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *connection = x11->connection();
    int screen = 0;
    // The screen of the display Qt opened (DISPLAY=:0.1 is screen 1).
    const QByteArray display = qgetenv("DISPLAY");
    // A dot before the colon, as in "a.b:0", belongs to the host name and leaves screen 0.
    if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screen = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // Passing 1 only looks up an existing atom: if it was never interned, the reply holds
    // XCB_ATOM_NONE, which is handled below.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_NONE;
    free(owner);
    return owned;
#else
    return false;
#endif
}
