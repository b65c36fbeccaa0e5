// SPDX-License-Identifier: GPL-3.0-or-later
// Asks the Wayland compositor named by WAYLAND_DISPLAY for an xdg-activation token, as a tray
// host does before it tells an item of a click (Plasma's hands it over with
// ProvideXdgActivationToken), and prints it on a line of its own. The request names no surface
// and no input event: the compositor grants it by its own rules (KWin: while no other window
// is active). Exits with 1 where the compositor has no xdg-activation.
#include "xdg-activation-v1-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

struct state {
    struct xdg_activation_v1* activation;
    char* token;
};

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    struct state* state = data;
    (void)version;
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        state->activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
    }
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static void done(void* data, struct xdg_activation_token_v1* token, const char* name) {
    struct state* state = data;
    (void)token;
    state->token = strdup(name);
}

static const struct xdg_activation_token_v1_listener token_listener = {done};

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "xdg_activation_token: no Wayland display\n");
        return 2;
    }
    struct state state = {NULL, NULL};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &state);
    wl_display_roundtrip(display);
    if (state.activation == NULL) {
        fprintf(stderr, "xdg_activation_token: the compositor has no xdg_activation_v1\n");
        wl_display_disconnect(display);
        return 1;
    }
    struct xdg_activation_token_v1* token =
        xdg_activation_v1_get_activation_token(state.activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, &state);
    xdg_activation_token_v1_commit(token);
    while (state.token == NULL && wl_display_dispatch(display) != -1) {
    }
    int status = 2;
    if (state.token != NULL) {
        printf("%s\n", state.token);
        status = 0;
        free(state.token);
    } else {
        fprintf(stderr, "xdg_activation_token: the connection ended before the token came\n");
    }
    xdg_activation_token_v1_destroy(token);
    xdg_activation_v1_destroy(state.activation);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
