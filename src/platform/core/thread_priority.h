// The scheduling priority of work that must not hold up the frame. A live recording's encoder runs beside
// the stage's drawing, and on a software renderer both want every core: the renderer's threads meet at
// the end of each pass, so one of them put off its core by the encoder holds up all the others. Work at
// background priority gets the time the drawing leaves (the renderer's threads wait for the frame loop
// between passes and frames), and takes a core from the drawing only in a small share.
#pragma once

namespace tessaron {

// The niceness (Linux's scale: 0 normal, 19 lowest) of background work: the lowest, which still has a
// share of a busy core, unlike the idle scheduling class, in which it could wait for as long as the
// drawing keeps every core busy.
inline constexpr int kBackgroundNiceness = 19;

// Lowers the calling thread's priority to `niceness`; threads it starts from then on inherit it. Never
// raises a thread already lower. False when the system refused (the thread keeps its priority). Any
// thread.
bool lowerThreadPriority(int niceness = kBackgroundNiceness);

// The calling thread's niceness. Any thread.
int threadNiceness();

}  // namespace tessaron
