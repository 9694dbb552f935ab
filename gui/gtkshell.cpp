/*
 * Marks a Wayland window as modal by speaking a small, hand-described part of GTK's shell protocol
 * over Qt's connection. The tables lay out the messages as libwayland expects them, and its
 * functions are reached through a library loaded at run time. sayIsModalDialog lists the
 * compositor's globals on a private queue, binds the shell if it was announced, gets a GTK object
 * for the window's surface and sends the request on it. The proxies it creates are gone when it
 * returns.
 */
#include "gui/gtkshell.h"

#include "sound/runtimelibrary.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

namespace {
// libwayland-client is Qt's own on Wayland: opened again here, it is loaded already.
#define WAYLAND_FUNCTIONS(F)                                                                       \
    F(wl_display_create_queue)                                                                     \
    F(wl_event_queue_destroy)                                                                      \
    F(wl_display_roundtrip_queue)                                                                  \
    F(wl_display_flush)                                                                            \
    F(wl_proxy_create_wrapper)                                                                     \
    F(wl_proxy_wrapper_destroy)                                                                    \
    F(wl_proxy_set_queue)                                                                          \
    F(wl_proxy_add_listener)                                                                       \
    F(wl_proxy_marshal_flags)                                                                      \
    F(wl_proxy_get_version)                                                                        \
    F(wl_proxy_destroy)                                                                            \
    F(wl_registry_interface)                                                                       \
    F(wl_surface_interface)
GARUTORAN_RUNTIME_LIBRARY(Wayland, "libwayland-client.so.0", WAYLAND_FUNCTIONS)

// The two requests of GTK's shell protocol (gtk-shell, version 1) that the game makes, and the
// events the compositor may send back, which the game takes and ignores.
const wl_interface *noTypes[6] = {};
// A request's position is its opcode, so set_modal is 1 and the unused first entry has to stay.
// Each "?s" is a string that may be null; the six of them need the six entries of noTypes.
const wl_message surfaceRequests[] = {{"set_dbus_properties", "?s?s?s?s?s?s", noTypes},
                                      {"set_modal", "", noTypes},
                                      {"unset_modal", "", noTypes}};
const wl_message surfaceEventMessages[] = {{"configure", "a", noTypes}};
// The numbers are the version, then the count of requests and of events; they must match the
// arrays beside them.
const wl_interface gtkSurface = {"gtk_surface1", 1, 3, surfaceRequests, 1, surfaceEventMessages};
// One entry for each argument of "no": the new GTK object, then the surface. The second is known
// only once libwayland is loaded, so sayIsModalDialog fills it in.
const wl_interface *surfaceTypes[2] = {&gtkSurface, nullptr};
const wl_message shellRequests[] = {{"get_gtk_surface", "no", surfaceTypes}};
const wl_message shellEventMessages[] = {{"capabilities", "u", noTypes}};
const wl_interface gtkShell = {"gtk_shell1", 1, 1, shellRequests, 1, shellEventMessages};
constexpr uint32_t GetGtkSurface = 0, SetModal = 1;

void ignoreUint(void *, wl_proxy *, uint32_t) {}
void ignoreArray(void *, wl_proxy *, wl_array *) {}
// libwayland takes a listener as an array of functions; it only reads it.
void (*shellEvents[])(void *, wl_proxy *, uint32_t) = {ignoreUint};
// Indexed by event opcode, so the order and signatures must follow surfaceEventMessages.
void (*surfaceEvents[])(void *, wl_proxy *, wl_array *) = {ignoreArray};

struct Globals {
    // The number the compositor announced the shell under; 0 while it has announced none.
    uint32_t shell = 0;
};
void global(void *data, wl_registry *, uint32_t name, const char *interface, uint32_t) {
    if (std::strcmp(interface, gtkShell.name) == 0)
        static_cast<Globals *>(data)->shell = name;
}
void globalRemoved(void *, wl_registry *, uint32_t) {}
const wl_registry_listener registryEvents{global, globalRemoved};
} // namespace

bool sayIsModalDialog(QWindow *window) {
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!window || !native || !QGuiApplication::platformName().startsWith(u"wayland"))
        return false;
    auto *display = static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
    auto *surface = static_cast<wl_proxy *>(native->nativeResourceForWindow("surface", window));
    const std::shared_ptr<const Wayland> wl = loadWayland();
    if (!display || !surface || !wl)
        return false;
    // Has to be set before get_gtk_surface is sent, which describes its surface argument through
    // this table.
    surfaceTypes[1] = wl->wl_surface_interface;

    // The compositor's globals, asked on a queue of the game's own, apart from Qt's.
    wl_event_queue *queue = wl->wl_display_create_queue(display);
    // Objects made through a proxy inherit its queue. The wrapper lets the registry start on the
    // private queue while the display proxy that Qt uses keeps its own.
    auto *wrapper = static_cast<wl_proxy *>(wl->wl_proxy_create_wrapper(display));
    wl->wl_proxy_set_queue(wrapper, queue);
    auto *registry =
        wl->wl_proxy_marshal_flags(wrapper, WL_DISPLAY_GET_REGISTRY, wl->wl_registry_interface,
                                   wl->wl_proxy_get_version(wrapper), 0, nullptr);
    wl->wl_proxy_wrapper_destroy(wrapper);
    Globals globals;
    // Added before the round trip, which delivers the announcements; they write into the local
    // globals.
    wl->wl_proxy_add_listener(
        registry,
        reinterpret_cast<void (**)()>(const_cast<wl_registry_listener *>(&registryEvents)),
        &globals);
    // Blocks until the compositor has answered, so every global present now has been announced. If
    // it fails before the shell is seen, the number stays 0 and the result is false.
    wl->wl_display_roundtrip_queue(display, queue);
    bool told = false;
    if (globals.shell) {
        // Bind carries the interface's name and version ahead of the new object, whose place the
        // null holds. Version 1 is what the tables describe.
        wl_proxy *shell = wl->wl_proxy_marshal_flags(registry, WL_REGISTRY_BIND, &gtkShell, 1, 0,
                                                     globals.shell, gtkShell.name, 1u, nullptr);
        wl->wl_proxy_add_listener(shell, reinterpret_cast<void (**)()>(shellEvents), nullptr);
        wl_proxy *gtk =
            wl->wl_proxy_marshal_flags(shell, GetGtkSurface, &gtkSurface, 1, 0, nullptr, surface);
        wl->wl_proxy_add_listener(gtk, reinterpret_cast<void (**)()>(surfaceEvents), nullptr);
        wl->wl_proxy_marshal_flags(gtk, SetModal, nullptr, 1, 0);
        // Requests only gather in a buffer until flushed. No reply is awaited, so true means that
        // the request was made, not that the compositor acted on it.
        wl->wl_display_flush(display);
        // The objects stay with the compositor while the window lives; the game's handles on
        // them go, with the queue their events would come to.
        wl->wl_proxy_destroy(gtk);
        wl->wl_proxy_destroy(shell);
        told = true;
    }
    // The registry goes before its queue, since a proxy must not outlive the queue it is attached
    // to.
    wl->wl_proxy_destroy(registry);
    wl->wl_event_queue_destroy(queue);
    return told;
}
