/*
 * Translates atom names to atoms and back by asking the X server, and remembers the atoms found so
 * that a known name needs no round trip.
 */
#include "x11atoms.h"

#include "x11reply.h"

#include <cstring>

xcb_atom_t X11Atoms::operator()(const char *name)
{
    if (const auto found = m_known.constFind(name); found != m_known.cend())
        return *found;
    // The 0 lets the server create an atom that does not exist yet.
    X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), nullptr));
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A failure is not remembered, so the next call asks again.
    if (result != XCB_ATOM_NONE)
        m_known.insert(name, result);
    return result;
}

QByteArray X11Atoms::nameOf(xcb_atom_t atom) const
{
    X11Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    if (!reply)
        return {};
    return QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}
