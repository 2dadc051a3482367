#pragma once

#include <QByteArray>
#include <QHash>

#include <xcb/xcb.h>

// Atoms of one X connection, each name asked of the server once: a round trip to a busy server
// costs more than the look-up. An atom stays valid as long as the server runs.
class X11Atoms {
public:
    explicit X11Atoms(xcb_connection_t *connection) : m_connection(connection) {}

    // None when the server could not be asked.
    xcb_atom_t operator()(const char *name);
    QByteArray nameOf(xcb_atom_t atom) const;

private:
    xcb_connection_t *m_connection;
    QHash<QByteArray, xcb_atom_t> m_known;
};
