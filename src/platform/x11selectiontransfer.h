#pragma once

#include "clipboardsnapshot.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <xcb/xcb.h>

#include <optional>

class X11Connection;

// Reading another client's selection (PRIMARY, CLIPBOARD) on our own connection, long transfers
// (INCR) included, and hearing when a selection gets a new owner. Every wait ends at its deadline,
// whatever the owner does.
class X11SelectionTransfer {
public:
    explicit X11SelectionTransfer(X11Connection &connection) : m_x(connection) {}

    xcb_window_t owner(xcb_atom_t selection);
    // The selection converted to `target`; none when it has no owner, the owner refused, did not
    // finish before the deadline, or sent more than `maxBytes`.
    std::optional<QByteArray> read(xcb_atom_t selection, xcb_atom_t target, QDeadlineTimer deadline,
                                   qsizetype maxBytes);
    // As UTF-8, else as Latin-1 text.
    std::optional<QString> readText(xcb_atom_t selection, QDeadlineTimer deadline, qsizetype maxBytes);
    // Everything the selection holds that can be put back; none when that could not be read whole
    // before the deadline.
    std::optional<ClipboardSnapshot> snapshot(xcb_atom_t selection, QDeadlineTimer deadline, qsizetype maxBytes);

    // Starts or stops hearing of new owners of the selection; false when the server cannot tell.
    // Starting forgets what was heard before.
    bool watchOwner(xcb_atom_t selection, bool watch);
    // Whether a window of `client` took the selection (anew, if it held it already) before the
    // deadline; others taking it meanwhile do not count.
    bool awaitNewOwner(xcb_atom_t selection, quint32 client, quint32 clientMask, QDeadlineTimer deadline);
    // Leaves the selection without an owner, as if nothing had ever been put there.
    void clear(xcb_atom_t selection);

private:
    struct Property {
        bool exists = false;
        bool incremental = false;
        bool tooLarge = false;
        QByteArray data;
    };
    Property takeProperty(xcb_atom_t property, qsizetype maxBytes);

    X11Connection &m_x;
};
