#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quillbox::qt::test {

// How a test's clipboard owner behaves.
struct TOwnerScript
{
    enum class TFault {
        None,
        Hang,        // owns the selection and never answers a request
        DieMidIncr,  // sends the first INCR piece, then closes its connection
        StallMidIncr // sends the first INCR piece, then handles nothing more, its connection open
    };

    std::string Text;
    // The text targets served; TARGETS lists them (and itself) when ListsTargets, else it is refused.
    std::vector<std::string> Targets = {"UTF8_STRING", "STRING"};
    bool ListsTargets = true;
    // Further targets, each listed and served with its data (such as a password manager's marker).
    std::vector<std::pair<std::string, std::string>> Extra;
    // The type the text is sent in, whatever text target was asked for.
    std::string Type = "UTF8_STRING";
    // Above 0: the text goes by INCR, in pieces of this many bytes.
    std::size_t IncrPiece = 0;
    TFault Fault = TFault::None;
    // Answers a request made for any time, even one before it owned the selection, as xclip and xsel do.
    bool IgnoresTime = false;
    // Takes the selection twice, with a second window right after the first (at the server's time then)
    // and within one server grab, so that no other client's request is handled between the two changes:
    // a program that copies twice in quick succession, the first copy replaced before anyone could ask.
    bool TakesTwice = false;
    // The constructor only connects, and Take() takes the selection: a program that has started and
    // copies when it is told to, with nothing of its start-up left between the two.
    bool TakeLater = false;
};

// Which clients (the client part of the requestor window's id) asked an owner for its text, for which
// time, and how they were served. A client is served cleanly when the owner sent it the whole text reply
// (for INCR, the reply that starts the transfer) and a round trip to the server after it brought no
// SelectionClear: the server handles requests in order, so the reply reached the client before the event
// that told anyone of a newer owner (X11 protocol, "Sequencing"). Served late: the SelectionClear came
// first. Other: asked only for other targets (TARGETS, a marker), or refused.
struct TServedClients
{
    struct TRequest
    {
        std::uint32_t Client;
        xcb_timestamp_t Time; // the request's, which a watcher takes from the change it asks about
        bool operator==(const TRequest&) const = default;
    };
    std::vector<TRequest> Clean;
    std::vector<TRequest> Late;
    std::vector<TRequest> Other;
};

// Another X client that owns CLIPBOARD and serves it by a script, on its own connection and thread,
// as a program the user copies from would; like Qt's and GTK's, it takes the selection at a real server
// time and refuses requests for an earlier one (ICCCM §2.2). The constructor returns once the server names it the
// owner; the destructor closes its connection, which gives the selection up.
class TTestSelectionOwner
{
public:
    explicit TTestSelectionOwner(TOwnerScript script);
    TTestSelectionOwner(const TTestSelectionOwner&) = delete;
    TTestSelectionOwner& operator=(const TTestSelectionOwner&) = delete;
    ~TTestSelectionOwner();

    // Takes the selection (once; the constructor does it unless the script says TakeLater) and returns once
    // the server names it the owner.
    void Take();

    // Requests for a text target that were answered with data (INCR transfers count once).
    int TextTransfers() const { return FTextTransfers.load(); }
    // Every request received, answered or not.
    int Requests() const { return FRequests.load(); }
    // It has closed its connection in the middle of a transfer, as DieMidIncr has it do.
    bool Died() const { return FDead.load(); }
    // INCR pieces sent so far, the closing empty one included.
    int PiecesSent() const { return FPiecesSent.load(); }
    // The server time from which it owns the selection; it refuses requests made for an earlier time.
    xcb_timestamp_t OwnedSince() const { return FOwnedSince; }
    // The time of the SelectionClear that told it of a newer owner, once one came; XCB_CURRENT_TIME before.
    xcb_timestamp_t ClearedAt() const;
    // The clients that asked for its text so far, and how each was served.
    TServedClients Served() const;

private:
    struct TIncr
    {
        xcb_window_t Requestor;
        xcb_atom_t Property;
        xcb_atom_t Type;
        std::size_t Sent;
    };

    void Serve();
    void Handle(const xcb_generic_event_t& event);
    void Answer(const xcb_selection_request_event_t& request);
    bool ClearedByRoundTrip();
    void Note(std::vector<TServedClients::TRequest> TServedClients::*list,
              const xcb_selection_request_event_t& request);
    void SendPiece(TIncr& incr);
    xcb_atom_t Atom(const std::string& name);

    TOwnerScript FScript;
    xcb_connection_t* FConnection;
    xcb_window_t FWindow = 0;
    xcb_atom_t FClipboard = 0;
    std::vector<xcb_atom_t> FTargetAtoms;
    std::vector<xcb_atom_t> FExtraAtoms;
    xcb_atom_t FTargetsAtom = 0;
    xcb_atom_t FIncrAtom = 0;
    xcb_atom_t FTypeAtom = 0;
    xcb_timestamp_t FOwnedSince = XCB_CURRENT_TIME;
    std::vector<TIncr> FIncrs;
    // Events read while waiting for a round trip's reply, handled before any newer one.
    std::deque<xcb_generic_event_t> FPending;
    std::uint32_t FClientMask = 0;
    mutable std::mutex FServedLock;
    TServedClients FServed;
    xcb_timestamp_t FClearedAt = XCB_CURRENT_TIME;
    int FStop[2] = {-1, -1};
    std::atomic<int> FTextTransfers{0};
    std::atomic<int> FRequests{0};
    std::atomic<bool> FDead{false};
    std::atomic<int> FPiecesSent{0};
    bool FStalled = false;
    std::thread FThread;
};

} // namespace quillbox::qt::test
