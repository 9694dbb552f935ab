/*
 * Reads a text property from the X root window over Qt's own connection, and gives an empty array
 * whenever a step yields nothing.
 */
#include "gui/desktopsound.h"

#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

QByteArray pulseServerOfDisplay() {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    QByteArray server;
    // Without the atom no program has set the property.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, 12, "PULSE_SERVER"), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // The length counts 32-bit units, so at most 4096 bytes come back; a property of another
        // type gives no bytes.
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_STRING, 0, 1024),
            nullptr);
        // The value lies inside the reply, so it is copied before the reply is freed.
        if (property)
            server = QByteArray(static_cast<const char *>(xcb_get_property_value(property)),
                                xcb_get_property_value_length(property));
        std::free(property);
    }
    std::free(atom);
    return server;
}
