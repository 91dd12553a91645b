/*
 * Probes for a display before Qt starts, by connecting to the X server or to the Wayland
 * compositor's socket and closing the connection again. A platform named in QT_QPA_PLATFORM limits
 * the probe to that one; otherwise X is tried first and Wayland only if X does not answer. The
 * result decides whether the environment is set to xcb for the Qt start that follows.
 */
#include "graphical_session.h"

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool xServerAnswers()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so failure shows only here, and
    // the object is disconnected in both cases.
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// The compositor's socket: WAYLAND_DISPLAY, a path or a name in XDG_RUNTIME_DIR.
bool waylandAnswers()
{
    const std::string name = qEnvironmentVariable("WAYLAND_DISPLAY").toStdString();
    if (name.empty())
        return false;
    const std::string path =
        name.front() == '/' ? name : qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString() + "/" + name;
    sockaddr_un address{};
    // The path must leave room for its terminating zero, which the copy below includes: a 108-byte
    // sun_path takes at most 107 characters.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

} // namespace

GraphicalSession graphicalSession()
{
    // Options after a colon are cut off, and matching by prefix also accepts a name such as
    // wayland-egl.
    const QString named = qEnvironmentVariable("QT_QPA_PLATFORM").section(u':', 0, 0);
    if (named.startsWith(QLatin1String("xcb")))
        return xServerAnswers() ? GraphicalSession::X11 : GraphicalSession::None;
    if (named.startsWith(QLatin1String("wayland")))
        return waylandAnswers() ? GraphicalSession::WaylandOnly : GraphicalSession::None;
    if (!named.isEmpty())
        return GraphicalSession::OtherPlatform;
    if (xServerAnswers())
        return GraphicalSession::X11;
    if (waylandAnswers())
        return GraphicalSession::WaylandOnly;
    return GraphicalSession::None;
}

bool chooseWindowPlatform()
{
    const GraphicalSession session = graphicalSession();
    if (session == GraphicalSession::X11 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return session != GraphicalSession::None;
}
