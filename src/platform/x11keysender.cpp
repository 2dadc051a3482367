/*
 * Fakes key presses and releases through the XTest extension. KeyboardMap fetches the server's
 * current mapping and translates between keysyms and key codes. sendChord() looks up every key it
 * needs before it presses one, and releaseHeldModifiers() compares the keys that are down with the
 * modifier map. Both end with a sync, so the server has handled the input when they return.
 */
#include "x11keysender.h"

#include "x11connection.h"

#include <X11/keysym.h>
#include <xcb/xtest.h>

#include <optional>

namespace {
// The keysyms of every key code, as the server maps them now.
class KeyboardMap {
public:
    explicit KeyboardMap(xcb_connection_t *c)
    {
        const xcb_setup_t *setup = xcb_get_setup(c);
        m_first = setup->min_keycode;
        // Key codes run from 8 to 255 at the most, so the count is at most 248 and fits the quint8
        // of the request.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        m_reply.reset(xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, m_first, quint8(count)), nullptr));
        if (m_reply) {
            m_perCode = m_reply->keysyms_per_keycode;
            m_keysyms = xcb_get_keyboard_mapping_keysyms(m_reply.get());
            m_length = xcb_get_keyboard_mapping_keysyms_length(m_reply.get());
        }
    }

    // The key that gives the keysym, unshifted where one does.
    std::optional<xcb_keycode_t> keyFor(xcb_keysym_t keysym) const
    {
        // Column by column rather than key by key, so a key that gives the keysym unshifted wins
        // over one that needs Shift. With 7 keysyms per code and a first code of 8, index 211 is
        // column 1 of code 8 + 211 / 7 = 38. Without a reply both loops are empty and nothing is
        // found.
        for (int column = 0; column < m_perCode; ++column) {
            for (int i = column; i < m_length; i += m_perCode) {
                if (m_keysyms[i] == keysym)
                    return xcb_keycode_t(m_first + i / m_perCode);
            }
        }
        return std::nullopt;
    }

    xcb_keysym_t keysymOf(xcb_keycode_t code) const
    {
        // The first column only, which is the unshifted keysym; 0 for a code outside the mapping.
        const int i = (code - m_first) * m_perCode;
        return i >= 0 && i < m_length ? m_keysyms[i] : 0;
    }

private:
    X11Reply<xcb_get_keyboard_mapping_reply_t> m_reply;
    xcb_keycode_t m_first = 0;
    int m_perCode = 0;
    const xcb_keysym_t *m_keysyms = nullptr;
    int m_length = 0;
};

void fakeKey(X11Connection &x, quint8 type, xcb_keycode_t code)
{
    xcb_test_fake_input(x.get(), type, code, XCB_CURRENT_TIME, x.root(), 0, 0, 0);
}
}  // namespace

bool X11KeySender::isAvailable() const
{
    return m_x.hasXTest();
}

void X11KeySender::releaseHeldModifiers()
{
    if (!m_x.hasXTest())
        return;
    xcb_connection_t *c = m_x.get();
    X11Reply<xcb_query_keymap_reply_t> held(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    X11Reply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!held || !modifiers)
        return;
    const KeyboardMap map(c);
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int perModifier = modifiers->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        if (modifier == 1)  // Lock: Caps Lock is a state, not a held key
            continue;
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            // Unused slots of the modifier map hold 0. The key state is one bit per code: code 50
            // is bit 2 of byte 6.
            if (!code || !(held->keys[code / 8] & (1 << (code % 8))))
                continue;
            const xcb_keysym_t keysym = map.keysymOf(code);
            // Num Lock sits on an ordinary modifier, so skipping Lock above does not cover it.
            if (keysym == XK_Num_Lock || keysym == XK_Scroll_Lock || keysym == XK_Caps_Lock)
                continue;
            fakeKey(m_x, XCB_KEY_RELEASE, code);
        }
    }
    m_x.sync();
}

bool X11KeySender::sendChord(const QList<xcb_keysym_t> &modifiers, xcb_keysym_t key)
{
    if (!m_x.hasXTest())
        return false;
    const KeyboardMap map(m_x.get());
    QList<xcb_keycode_t> held;
    for (xcb_keysym_t modifier : modifiers) {
        const std::optional<xcb_keycode_t> code = map.keyFor(modifier);
        // Nothing has been pressed yet, so giving up here leaves no modifier stuck.
        if (!code)
            return false;
        held << *code;
    }
    const std::optional<xcb_keycode_t> code = map.keyFor(key);
    if (!code)
        return false;
    for (xcb_keycode_t modifier : std::as_const(held))
        fakeKey(m_x, XCB_KEY_PRESS, modifier);
    fakeKey(m_x, XCB_KEY_PRESS, *code);
    fakeKey(m_x, XCB_KEY_RELEASE, *code);
    // Let go in reverse order, the way a hand would: Ctrl, Shift, V ends with V, Shift, Ctrl.
    for (qsizetype i = held.size() - 1; i >= 0; --i)
        fakeKey(m_x, XCB_KEY_RELEASE, held.at(i));
    m_x.sync();
    return true;
}
