// SPDX-License-Identifier: GPL-3.0-or-later
/* The floor of the idle work: the clock face's tick and the tray icon's animation done as cheaply
 * as X allows, for bench/run to set tumblin's idle cost against.
 *
 * One window with a face of eight cells ("hh:mm:ss") and a 16-picture icon docked in the XEmbed
 * system tray. Every picture is uploaded once as a server pixmap (the cells' characters, and the
 * icon's frames with one shared mask); a tick reads the local time once, compares it with what
 * the face shows and copies the changed cells (the whole face on a new hour) with one CopyArea
 * each; a frame is one CopyArea into the tray window. Ticks start 450 ms after the previous one
 * ended, frames come every 100 ms, and one poll() waits for whichever is next and for X events.
 * It checks an alarm minute at each tick, as an armed timer does, and never acts on it.
 *
 * With --caret it also blinks a text caret, the work of a shown window whose hours field has the
 * focus and is not armed: a 1-pixel column in the hours field's place, drawn and taken away in
 * turn with one PolyFillRectangle every half flash period (the desktop's cursor flash time, 1000
 * ms unless given), on a deadline of its own that does not fall on the frames'. The variable
 * FLOOR_CARET_FLASH_MS does the same, for bench/run's probe, which starts programs without
 * arguments.
 *
 *   floor_reference [--caret [FLASH_MS]]    runs until killed
 */
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

enum {
    kCells = 8,
    kCellWidth = 15,
    kCellHeight = 33,
    kGlyphs = 11, /* 0 to 9 and the separator */
    kFrames = 16,
    kIconSide = 16,
    kTrayWindowSide = 22,
    kTickMs = 450,
    kFrameMs = 100,
    /* The hours field's text area in the window, and the caret's column in it. */
    kCaretX = 70,
    kCaretY = 92,
    kCaretHeight = 13,
    kDefaultFlashMs = 1000,
    /* The first blink this far from a frame's deadline, as a caret timer started at the focus
     * falls anywhere between them. */
    kCaretPhaseMs = 50,
};

static xcb_connection_t* connection;
static xcb_screen_t* screen;
static xcb_window_t face;
static xcb_gcontext_t faceGc;
static xcb_pixmap_t glyphs[kGlyphs];
/* Glyph index last copied to each cell, which tick() compares with the new digits. drawFace()
   fills it before tick() reads it, because shownHour starts at a value no hour has. */
static int shown[kCells];
static int shownHour = -1;

static xcb_atom_t trayAtom;
static xcb_atom_t opcodeAtom;
static xcb_atom_t managerAtom;
static xcb_atom_t xembedInfoAtom;
static xcb_window_t trayIcon;
static xcb_gcontext_t trayGc;
static xcb_pixmap_t frames[kFrames];
static xcb_pixmap_t frameMask;
/* Negative until the first frame deadline, so an Expose before then draws nothing; the first step
   takes it from -1 to 0. */
static int frame = -1;

static xcb_gcontext_t caretGc[2]; /* the field's background, the caret's colour */
static int caretShown;

/* Waits for the server's reply, so it costs a round trip and is called only during start-up. The
   name is created if it does not exist yet; a failed request gives XCB_ATOM_NONE. */
static xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return result;
}

/* Monotonic time, so setting the system clock cannot move the tick and frame deadlines. */
static int64_t nowMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static void fill(xcb_drawable_t drawable, xcb_gcontext_t gc, uint32_t colour, int16_t x, int16_t y,
                 uint16_t w, uint16_t h) {
    xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, &colour);
    xcb_rectangle_t r = {x, y, w, h};
    xcb_poly_fill_rectangle(connection, drawable, gc, 1, &r);
}

/* A character as seven segments: what it looks like does not change what a copy costs. */
static void makeGlyphs(void) {
    static const uint8_t segments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66,
                                         0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    xcb_gcontext_t gc = xcb_generate_id(connection);
    for (int g = 0; g < kGlyphs; ++g) {
        glyphs[g] = xcb_generate_id(connection);
        xcb_create_pixmap(connection, screen->root_depth, glyphs[g], screen->root, kCellWidth,
                          kCellHeight);
        if (g == 0) {
            xcb_create_gc(connection, gc, glyphs[0], 0, NULL);
        }
        fill(glyphs[g], gc, 0xd4d0c8, 0, 0, kCellWidth, kCellHeight);
        const uint32_t red = 0xff0000;
        if (g == 10) {
            fill(glyphs[g], gc, red, 6, 10, 3, 3);
            fill(glyphs[g], gc, red, 6, 21, 3, 3);
            continue;
        }
        const uint8_t s = segments[g];
        if (s & 0x01)
            fill(glyphs[g], gc, red, 3, 3, 9, 3);
        if (s & 0x02)
            fill(glyphs[g], gc, red, 10, 4, 3, 12);
        if (s & 0x04)
            fill(glyphs[g], gc, red, 10, 17, 3, 12);
        if (s & 0x08)
            fill(glyphs[g], gc, red, 3, 27, 9, 3);
        if (s & 0x10)
            fill(glyphs[g], gc, red, 2, 17, 3, 12);
        if (s & 0x20)
            fill(glyphs[g], gc, red, 2, 4, 3, 12);
        if (s & 0x40)
            fill(glyphs[g], gc, red, 3, 15, 9, 3);
    }
    xcb_free_gc(connection, gc);
}

/* Sixteen frames of a ball: a stripe that moves two pixels a frame, inside one shared mask. */
static void makeFrames(void) {
    xcb_gcontext_t gc = xcb_generate_id(connection);
    for (int f = 0; f < kFrames; ++f) {
        frames[f] = xcb_generate_id(connection);
        xcb_create_pixmap(connection, screen->root_depth, frames[f], screen->root, kIconSide,
                          kIconSide);
        if (f == 0) {
            xcb_create_gc(connection, gc, frames[0], 0, NULL);
        }
        fill(frames[f], gc, 0x0000ff, 0, 0, kIconSide, kIconSide);
        /* The offset wraps at the icon's width: frame 7 starts at 14, frame 8 at 0 again. At 14
           the three-pixel stripe would reach column 16, which the server clips. */
        fill(frames[f], gc, 0xffffff, (int16_t)((f * 2) % kIconSide), 0, 3, kIconSide);
    }
    xcb_free_gc(connection, gc);
    frameMask = xcb_generate_id(connection);
    xcb_create_pixmap(connection, 1, frameMask, screen->root, kIconSide, kIconSide);
    /* The mask is one bit deep, and a GC works only with drawables of its own depth, so the one
       used for the frames cannot draw here. */
    xcb_gcontext_t maskGc = xcb_generate_id(connection);
    xcb_create_gc(connection, maskGc, frameMask, 0, NULL);
    /* A new pixmap has undefined contents, so the mask is cleared before the ball's bits are set. */
    fill(frameMask, maskGc, 0, 0, 0, kIconSide, kIconSide);
    /* Arc angles are in 64ths of a degree, so 360 * 64 is the full circle. */
    xcb_arc_t ball = {0, 0, kIconSide - 1, kIconSide - 1, 0, 360 * 64};
    const uint32_t one = 1;
    xcb_change_gc(connection, maskGc, XCB_GC_FOREGROUND, &one);
    xcb_poly_fill_arc(connection, frameMask, maskGc, 1, &ball);
    xcb_free_gc(connection, maskGc);
}

/* Centres the row of cells in the 337-pixel face: (337 - 120) / 2 gives 108, so cell 0 starts at
   108 and cell 7 at 213. */
static int16_t cellX(int cell) {
    return (int16_t)((337 - kCells * kCellWidth) / 2 + cell * kCellWidth);
}

/* Queues the copy and records it in shown, so the two stay in step. Flushing is left to the
   caller. */
static void drawCell(int cell, int glyph) {
    xcb_copy_area(connection, glyphs[glyph], face, faceGc, 0, 0, cellX(cell), 20, kCellWidth,
                  kCellHeight);
    shown[cell] = glyph;
}

static void drawFace(const struct tm* t) {
    const int text[kCells] = {t->tm_hour / 10, t->tm_hour % 10, 10,
                              t->tm_min / 10,  t->tm_min % 10,  10,
                              t->tm_sec / 10,  t->tm_sec % 10};
    for (int cell = 0; cell < kCells; ++cell) {
        drawCell(cell, text[cell]);
    }
    shownHour = t->tm_hour;
}

/* The first call fixes the hour: a start at 22 gives (22 + 3) % 24 = 1. From then on it holds
   throughout the first minute of that hour, not just once. */
static int alarmFired(const struct tm* t) {
    /* Armed three hours ahead of the start, like the benchmark's armed tumblin. */
    static int alarmHour = -1;
    if (alarmHour < 0) {
        alarmHour = (t->tm_hour + 3) % 24;
    }
    return t->tm_hour == alarmHour && t->tm_min == 0;
}

static void tick(void) {
    const time_t seconds = time(NULL);
    struct tm t;
    localtime_r(&seconds, &t);
    if (t.tm_hour != shownHour) {
        drawFace(&t);
    } else {
        /* With the hour unchanged, only the minute and second cells can differ; the separators at
           2 and 5 never do. From 12:34:59 to 12:35:00, cells 4, 6 and 7 are copied and cell 3 is
           left alone. */
        const int changed[4][2] = {
            {3, t.tm_min / 10}, {4, t.tm_min % 10}, {6, t.tm_sec / 10}, {7, t.tm_sec % 10}};
        for (int i = 0; i < 4; ++i) {
            if (shown[changed[i][0]] != changed[i][1]) {
                drawCell(changed[i][0], changed[i][1]);
            }
        }
    }
    if (alarmFired(&t)) {
        /* The floor never acts on it. */
    }
    /* xcb only buffers requests, and poll() does not send them; without this the new digits could
       stay unsent during the wait. */
    xcb_flush(connection);
}

static void drawFrame(void) {
    if (trayIcon == XCB_WINDOW_NONE || frame < 0) {
        return;
    }
    const int16_t at = (kTrayWindowSide - kIconSide) / 2;
    xcb_copy_area(connection, frames[frame], trayIcon, trayGc, 0, 0, at, at, kIconSide, kIconSide);
}

static void makeCaret(void) {
    const uint32_t colours[2] = {0xffffff, 0x000000};
    for (int i = 0; i < 2; ++i) {
        caretGc[i] = xcb_generate_id(connection);
        const uint32_t values[] = {colours[i], 0};
        xcb_create_gc(connection, caretGc[i], face, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                      values);
    }
}

static void drawCaret(void) {
    const xcb_rectangle_t column = {kCaretX, kCaretY, 1, kCaretHeight};
    xcb_poly_fill_rectangle(connection, face, caretGc[caretShown], 1, &column);
}

static void dock(void) {
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, trayAtom), NULL);
    xcb_window_t manager = owner ? owner->owner : XCB_WINDOW_NONE;
    free(owner);
    if (manager == XCB_WINDOW_NONE) {
        return;
    }
    if (trayIcon != XCB_WINDOW_NONE) {
        xcb_destroy_window(connection, trayIcon);
    }
    trayIcon = xcb_generate_id(connection);
    const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, trayIcon, screen->root, 0, 0,
                      kTrayWindowSide, kTrayWindowSide, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    uint32_t hints[18] = {8 | 16,         0, 0, kTrayWindowSide, kTrayWindowSide, kTrayWindowSide,
                          kTrayWindowSide};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, trayIcon, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    const uint32_t info[] = {0, 1};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, trayIcon, xembedInfoAtom, xembedInfoAtom,
                        32, 2, info);
    const char wmClass[] = "floor\0Floor";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, trayIcon, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    if (trayGc == 0) {
        trayGc = xcb_generate_id(connection);
        const int16_t at = (kTrayWindowSide - kIconSide) / 2;
        const uint32_t gcValues[] = {0, (uint32_t)at, (uint32_t)at, frameMask};
        xcb_create_gc(connection, trayGc, trayIcon,
                      XCB_GC_GRAPHICS_EXPOSURES | XCB_GC_CLIP_ORIGIN_X | XCB_GC_CLIP_ORIGIN_Y |
                          XCB_GC_CLIP_MASK,
                      gcValues);
    }
    xcb_client_message_event_t request;
    memset(&request, 0, sizeof request);
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = manager;
    request.type = opcodeAtom;
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = 0; /* SYSTEM_TRAY_REQUEST_DOCK */
    request.data.data32[2] = trayIcon;
    xcb_send_event(connection, 0, manager, XCB_EVENT_MASK_NO_EVENT, (const char*)&request);
}

static void handleEvents(void) {
    xcb_generic_event_t* event;
    while ((event = xcb_poll_for_event(connection)) != NULL) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_EXPOSE) {
            const xcb_expose_event_t* expose = (const xcb_expose_event_t*)event;
            if (expose->count == 0 && expose->window == face) {
                const time_t seconds = time(NULL);
                struct tm t;
                localtime_r(&seconds, &t);
                drawFace(&t);
                if (caretGc[0] != 0) {
                    drawCaret();
                }
            } else if (expose->count == 0 && expose->window == trayIcon) {
                drawFrame();
            }
        } else if (type == XCB_CLIENT_MESSAGE) {
            const xcb_client_message_event_t* message = (const xcb_client_message_event_t*)event;
            if (message->type == managerAtom && message->data.data32[1] == trayAtom) {
                dock();
            }
        }
        free(event);
    }
    xcb_flush(connection);
}

int main(int argc, char** argv) {
    int caretMs = 0;
    const char* flashVariable = getenv("FLOOR_CARET_FLASH_MS");
    if (flashVariable != NULL && atoi(flashVariable) >= 2) {
        caretMs = atoi(flashVariable) / 2;
    }
    if (argc >= 2 && strcmp(argv[1], "--caret") == 0 && argc <= 3) {
        const int flashMs = argc == 3 ? atoi(argv[2]) : kDefaultFlashMs;
        caretMs = flashMs >= 2 ? flashMs / 2 : 0;
    } else if (argc != 1) {
        fprintf(stderr, "usage: floor_reference [--caret [FLASH_MS]]\n");
        return 2;
    }
    int screenNumber = 0;
    connection = xcb_connect(NULL, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "floor_reference: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&it);
    }
    screen = it.data;
    char trayName[32];
    snprintf(trayName, sizeof trayName, "_NET_SYSTEM_TRAY_S%d", screenNumber);
    trayAtom = atom(trayName);
    opcodeAtom = atom("_NET_SYSTEM_TRAY_OPCODE");
    managerAtom = atom("MANAGER");
    xembedInfoAtom = atom("_XEMBED_INFO");

    const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &rootMask);
    face = xcb_generate_id(connection);
    const uint32_t faceValues[] = {0xd4d0c8, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, face, screen->root, 0, 0, 337, 121, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, faceValues);
    const char title[] = "floor reference";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, face, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, sizeof title - 1, title);
    const char wmClass[] = "floor\0Floor";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, face, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                        8, sizeof wmClass, wmClass);
    /* The benchmark's probe finds the window by its process. */
    const uint32_t pid = (uint32_t)getpid();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, face, atom("_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    faceGc = xcb_generate_id(connection);
    const uint32_t noExposures = 0;
    xcb_create_gc(connection, faceGc, face, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    makeGlyphs();
    makeFrames();
    if (caretMs > 0) {
        makeCaret();
    }
    xcb_map_window(connection, face);
    dock();
    xcb_flush(connection);

    signal(SIGPIPE, SIG_IGN);
    int64_t nextTick = nowMs() + kTickMs;
    int64_t nextFrame = nowMs() + kFrameMs;
    int64_t nextCaret = caretMs > 0 ? nextFrame + kCaretPhaseMs + caretMs : INT64_MAX;
    struct pollfd fd = {xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        const int64_t now = nowMs();
        int64_t next = nextTick < nextFrame ? nextTick : nextFrame;
        next = nextCaret < next ? nextCaret : next;
        const int wait = next > now ? (int)(next - now) : 0;
        if (poll(&fd, 1, wait) > 0) {
            handleEvents();
        }
        if (xcb_connection_has_error(connection)) {
            return 0;
        }
        const int64_t after = nowMs();
        if (after >= nextFrame) {
            frame = (frame + 1) % kFrames;
            drawFrame();
            xcb_flush(connection);
            nextFrame += kFrameMs;
            if (nextFrame <= after) {
                nextFrame = after + kFrameMs;
            }
        }
        if (after >= nextCaret) {
            caretShown = !caretShown;
            drawCaret();
            xcb_flush(connection);
            nextCaret += caretMs;
            if (nextCaret <= after) {
                nextCaret = after + caretMs;
            }
        }
        if (after >= nextTick) {
            tick();
            /* The next tick starts 450 ms after this one ended. */
            nextTick = nowMs() + kTickMs;
        }
    }
}
