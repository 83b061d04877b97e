// The boxes that wait for the work that raised them (BoxesShownAfterWork in Dialogs.h), and
// the boxes on screen that they wait for.
#include <QCoreApplication>
#include <QMetaObject>
#include <deque>
#include <exception>
#include <utility>
#include <vector>

#include "forms/Application.h"
#include "forms/DialogBox.h"
#include "forms/Dialogs.h"

namespace {

struct WaitingBoxes {
  int scopes = 0;         // BoxesShownAfterWork alive around the running code
  bool eachTold = false;  // the innermost of them wants each of its boxes shown
  bool showing = false;   // the waiting boxes are being shown
  bool posted = false;    // a showing is on its way through the event loop
  std::deque<DialogRequest> boxes;
  std::vector<DialogRequest> onScreen;  // the boxes being shown, the innermost last
};

WaitingBoxes& waiting() {
  static WaitingBoxes state;
  return state;
}

bool sameBox(const DialogRequest& a, const DialogRequest& b) {
  return a.kind == b.kind && a.type == b.type && a.caption == b.caption && a.text == b.text;
}

// Whether a box that says the same is waiting or on screen.
bool alreadyTold(const WaitingBoxes& state, const DialogRequest& request) {
  for (const DialogRequest& box : state.boxes)
    if (sameBox(box, request)) return true;
  for (const DialogRequest& box : state.onScreen)
    if (sameBox(box, request)) return true;
  return false;
}

// Shows the waiting boxes one after another while no other box is on screen and no work that
// holds them runs. Work that runs inside a box's nested loop adds its own boxes behind; a
// showing already under way takes them.
void showWaitingBoxes() {
  WaitingBoxes& state = waiting();
  if (state.showing || state.scopes > 0 || !state.onScreen.empty()) return;
  state.showing = true;
  while (!state.boxes.empty()) {
    const DialogRequest request = state.boxes.front();
    state.boxes.pop_front();
    TApplication::RunGuarded(nullptr, [&request] { ShowDialog(request); });
  }
  state.showing = false;
}

void showWaitingBoxesFromTheEventLoop() {
  WaitingBoxes& state = waiting();
  if (state.posted) return;
  state.posted = true;
  TApplication::EnsureQt();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        waiting().posted = false;
        showWaitingBoxes();
      },
      Qt::QueuedConnection);
}

}  // namespace

bool WaitsForWork(const DialogRequest& request) {
  WaitingBoxes& state = waiting();
  if (state.scopes == 0 || request.kind != DialogKind::Message ||
      request.buttons != std::vector<TMsgDlgBtn>{mbOK})
    return false;
  if (!state.eachTold && alreadyTold(state, request)) return true;
  state.boxes.push_back(request);
  return true;
}

BoxOnScreen::BoxOnScreen(const DialogRequest& request)
    : heldScopes_(std::exchange(waiting().scopes, 0)),
      heldEachTold_(std::exchange(waiting().eachTold, false)) {
  waiting().onScreen.push_back(request);
}

BoxOnScreen::~BoxOnScreen() {
  WaitingBoxes& state = waiting();
  state.onScreen.pop_back();
  state.scopes = heldScopes_;
  state.eachTold = heldEachTold_;
  // The code that raised this box goes on first: the boxes that waited for it come from the
  // event loop.
  if (state.onScreen.empty() && state.scopes == 0 && !state.showing && !state.boxes.empty())
    showWaitingBoxesFromTheEventLoop();
}

BoxesShownAfterWork::BoxesShownAfterWork(Shown shown, Repeats repeats)
    : shown_(shown),
      unwinding_(std::uncaught_exceptions()),
      outerEachTold_(std::exchange(waiting().eachTold, repeats == Repeats::eachTold)) {
  ++waiting().scopes;
}

BoxesShownAfterWork::~BoxesShownAfterWork() {
  WaitingBoxes& state = waiting();
  state.eachTold = outerEachTold_;
  if (--state.scopes > 0 || state.boxes.empty()) return;
  // A failure on its way out must not wait in a box's loop: the boxes come once it has passed.
  if (shown_ == Shown::backInEventLoop || std::uncaught_exceptions() > unwinding_)
    showWaitingBoxesFromTheEventLoop();
  else
    showWaitingBoxes();
}
