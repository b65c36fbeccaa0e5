// SPDX-License-Identifier: GPL-3.0-or-later
// A session manager of the X Session Management Protocol for one client, which ends the session
// as gnome-session does: it asks the client to save itself for the shutdown, tells it to die and
// closes the connection at once, without waiting for the client to close it.
//   xsmp_session_manager LOG
// Writes "SESSION_MANAGER=<address>" and "ready" on standard output once it listens; a client's
// steps go to LOG, one line each ("registered", "saved", "saved for shutdown", "die sent",
// "gone"). SIGUSR1 ends the session; SIGTERM ends the manager. Exits 0 after sending Die.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// One poll loop in main drives a single XSMP client from connection to Die. ICElib and SMlib call
// the callbacks from inside IceProcessMessages, so callbacks and loop share these file-level
// variables without locking; the signal handler touches just the pipe. newClient fills clientSms,
// registerClient requests a first save, and SIGUSR1 sets endingSession and requests the shutdown
// save. saveYourselfDone then sends Die and sets dieSent, which makes the loop return 0.
static FILE* logFile;
static int signalPipe[2];
// Set once the ICE handshake succeeds, whereas clientSms comes later, or in the same handshake,
// from newClient. Code that uses clientSms therefore tests it separately.
static IceConn clientIce;
static SmsConn clientSms;
static int endingSession;
static int dieSent;

// Flushes after each step so that a test can follow the log while the manager is still running.
static void logStep(const char* step) {
    fprintf(logFile, "%s\n", step);
    fflush(logFile);
}

// Runs asynchronously, so it just writes one byte for the poll loop to act on: 'e' ends the
// session, 'q' quits.
static void onSignal(int number) {
    const char byte = number == SIGUSR1 ? 'e' : 'q';
    // write may change errno, which the interrupted code, such as the EINTR test after poll, may
    // still need.
    const int saved = errno;
    if (write(signalPipe[1], &byte, 1) < 0) {
        // Nothing to do: the pipe holds a byte already.
    }
    errno = saved;
}

// Serves both as SMlib's host check and as that of each listener, so a client without matching ICE
// authentication data is still let in.
static Bool acceptAnyHost(char* hostName) {
    (void)hostName;
    return True;
}

// previousId belongs to this callback and is freed unread: a client that offers an old identity
// gets a new one all the same.
static Status registerClient(SmsConn sms, SmPointer data, char* previousId) {
    (void)data;
    free(previousId);
    char* id = SmsGenerateClientID(sms);
    // SmsGenerateClientID can return NULL, and the reply must carry some identity. The array is
    // static and is never passed to free; free(id) then gets NULL, which does nothing.
    static char fallbackId[] = "10000000000000000000000000000000001";
    Status status = SmsRegisterClientReply(sms, id != NULL ? id : fallbackId);
    free(id);
    logStep("registered");
    // A client that registers without a previous identity is asked to save its state at once.
    SmsSaveYourself(sms, SmSaveLocal, False, SmInteractStyleNone, False);
    return status;
}

// Grants the interaction at once, since there is no second client to take turns with. The client
// waits for this answer before it shows a dialog.
static void interactRequest(SmsConn sms, SmPointer data, int dialogType) {
    (void)data;
    (void)dialogType;
    SmsInteract(sms);
}

static void interactDone(SmsConn sms, SmPointer data, Bool cancelShutdown) {
    (void)sms;
    (void)data;
    logStep(cancelShutdown ? "interaction done, shutdown cancelled" : "interaction done");
}

// Deliberately empty: a client's own request for a save starts nothing here. The function exists
// because SMlib expects a callback for each request.
static void saveYourselfRequest(SmsConn sms, SmPointer data, int saveType, Bool shutdown,
                                int interactStyle, Bool fast, Bool global) {
    (void)sms;
    (void)data;
    (void)saveType;
    (void)shutdown;
    (void)interactStyle;
    (void)fast;
    (void)global;
}

// Phase 2 is meant to begin when the other clients have finished phase 1; with one client it can
// begin immediately.
static void saveYourselfPhase2Request(SmsConn sms, SmPointer data) {
    (void)data;
    SmsSaveYourselfPhase2(sms);
}

static void saveYourselfDone(SmsConn sms, SmPointer data, Bool success) {
    (void)data;
    (void)success;
    // The answer to the save requested at registration ends here. Going on to Die is right just
    // after SIGUSR1 has set endingSession.
    if (!endingSession) {
        logStep("saved");
        return;
    }
    logStep("saved for shutdown");
    SmsDie(sms);
    // ICElib buffers its output, so Die must be flushed before the descriptor is closed or the
    // client would never receive it.
    IceFlush(SmsGetIceConnection(sms));
    // The connection is closed at once, as gnome-session closes it: whatever the client still
    // writes there meets a closed socket.
    close(IceConnectionNumber(SmsGetIceConnection(sms)));
    // Keeps main from polling the closed descriptor and makes its loop return 0.
    dieSent = 1;
    logStep("die sent");
}

static void closeConnection(SmsConn sms, SmPointer data, int count, char** reasons) {
    (void)data;
    SmFreeReasons(count, reasons);
    logStep("closed by the client");
    // Fetched before SmsCleanUp, which frees sms.
    IceConn ice = SmsGetIceConnection(sms);
    SmsCleanUp(sms);
    // Without this, IceCloseConnection could negotiate the shutdown with a peer that is already
    // leaving.
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    // This runs inside IceProcessMessages, which then reports a closed connection rather than an
    // I/O error, so main does not clean up a second time.
    clientIce = NULL;
    clientSms = NULL;
}

// SMlib hands over the properties and the array that holds them. Both are freed here, elements
// first, and nothing is stored.
static void setProperties(SmsConn sms, SmPointer data, int count, SmProp** properties) {
    (void)sms;
    (void)data;
    for (int i = 0; i < count; ++i) {
        SmFreeProperty(properties[i]);
    }
    free(properties);
}

static void deleteProperties(SmsConn sms, SmPointer data, int count, char** names) {
    (void)sms;
    (void)data;
    for (int i = 0; i < count; ++i) {
        free(names[i]);
    }
    free(names);
}

// The client blocks until a reply comes, so an empty list is sent rather than nothing.
static void getProperties(SmsConn sms, SmPointer data) {
    (void)data;
    SmsReturnProperties(sms, 0, NULL);
}

static Status newClient(SmsConn sms, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks,
                        char** failureReason) {
    (void)data;
    (void)failureReason;
    clientSms = sms;
    // Also leaves each manager_data NULL, which is what the callbacks receive as their unused data
    // argument.
    memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s LOG\n", argv[0]);
        return 2;
    }
    logFile = fopen(argv[1], "a");
    if (logFile == NULL || pipe(signalPipe) != 0) {
        perror(argv[1]);
        return 1;
    }
    // The manager itself must outlive a client that goes away under it.
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigaction(SIGUSR1, &action, NULL);
    sigaction(SIGTERM, &action, NULL);

    char error[256];
    // Registers XSMP with ICElib before any listener exists, so that a connecting client finds the
    // protocol ready.
    if (!SmsInitialize("tumblin-test", "1.0", newClient, NULL, acceptAnyHost, sizeof error,
                       error)) {
        fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj* listeners = NULL;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
        fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    const char* address = NULL;
    for (int i = 0; i < listenCount; ++i) {
        IceSetHostBasedAuthProc(listeners[i], acceptAnyHost);
        char* id = IceGetListenConnectionString(listeners[i]);
        // Keeps the first local address, of the form "local/HOST:PATH", and passes over network
        // ones such as "tcp/...".
        if (address == NULL && strncmp(id, "local/", 6) == 0) {
            address = id;
        }
    }
    if (address == NULL) {
        fprintf(stderr, "no local listener\n");
        return 1;
    }
    printf("SESSION_MANAGER=%s\nready\n", address);
    fflush(stdout);

    for (;;) {
        // Slot 0 is the signal pipe, slot 1 the client if there is one, and the listeners follow.
        // With a client and two listeners, firstListener is 2 and fds[3] belongs to listeners[1].
        struct pollfd fds[64];
        int count = 0;
        fds[count++] = (struct pollfd){.fd = signalPipe[0], .events = POLLIN};
        if (clientIce != NULL && !dieSent) {
            fds[count++] = (struct pollfd){.fd = IceConnectionNumber(clientIce), .events = POLLIN};
        }
        const int firstListener = count;
        for (int i = 0; i < listenCount && count < 64; ++i) {
            fds[count++] =
                (struct pollfd){.fd = IceGetListenConnectionNumber(listeners[i]), .events = POLLIN};
        }
        if (poll(fds, (nfds_t)count, -1) < 0) {
            // A signal interrupted the wait. Its byte is in the pipe by now, so the next poll
            // returns at once.
            if (errno == EINTR) {
                continue;
            }
            perror("poll");
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            char byte = 0;
            if (read(signalPipe[0], &byte, 1) == 1 && byte == 'q') {
                return 0;
            }
            // SIGUSR1 has no effect before a client has set up XSMP, and a repeated one is
            // ignored; the byte is consumed either way.
            if (clientSms != NULL && !endingSession) {
                endingSession = 1;
                SmsSaveYourself(clientSms, SmSaveGlobal, True, SmInteractStyleAny, False);
                IceFlush(clientIce);
            }
        }
        // firstListener == 2 proves that slot 1 was the client in this round. Any event counts, so
        // a hangup also reaches IceProcessMessages, which reports it as an I/O error.
        if (clientIce != NULL && !dieSent && count > 1 && firstListener == 2 && fds[1].revents) {
            if (IceProcessMessages(clientIce, NULL, NULL) == IceProcessMessagesIOError) {
                logStep("gone");
                SmsCleanUp(clientSms);
                IceSetShutdownNegotiation(clientIce, False);
                IceCloseConnection(clientIce);
                clientIce = NULL;
                clientSms = NULL;
            }
        }
        if (dieSent) {
            return 0;
        }
        for (int i = firstListener; i < count; ++i) {
            if (!(fds[i].revents & POLLIN)) {
                continue;
            }
            IceAcceptStatus status;
            IceConn ice = IceAcceptConnection(listeners[i - firstListener], &status);
            if (ice == NULL) {
                continue;
            }
            IceConnectStatus connectStatus;
            // Runs the handshake to its end before returning to poll, so signals and other
            // connections wait meanwhile.
            while ((connectStatus = IceConnectionStatus(ice)) == IceConnectPending) {
                if (IceProcessMessages(ice, NULL, NULL) == IceProcessMessagesIOError) {
                    break;
                }
            }
            if (connectStatus != IceConnectAccepted) {
                IceCloseConnection(ice);
                continue;
            }
            fcntl(IceConnectionNumber(ice), F_SETFD, FD_CLOEXEC);
            clientIce = ice;
        }
    }
}
