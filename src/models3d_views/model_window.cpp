/*
 * Passes cursor changes and the visibility question on to the hooks, and folds the views'
 * frame-rate asks into one running maximum that settle() reads and clears.
 */
#include "models3d_views/model_window.h"

#include <algorithm>

namespace tessaron {
namespace {

struct ModelWindowRates {
    int stage = 60;
    int fastest = 0;
};

ModelWindowRates& modelWindowRates() {
    static ModelWindowRates rates;
    return rates;
}

}  // namespace

ModelWindow::Hooks& ModelWindow::hooks() {
    static Hooks h;
    return h;
}

void ModelWindow::pushCursor(WindowCursor cursor) {
    if (hooks().pushCursor) hooks().pushCursor(cursor);
}

void ModelWindow::popCursor() {
    if (hooks().popCursor) hooks().popCursor();
}

bool ModelWindow::visible() { return !hooks().isVisible || hooks().isVisible(); }

void ModelWindow::ask(int framesPerSecond) {
    modelWindowRates().fastest = std::max(modelWindowRates().fastest, framesPerSecond);
}

void ModelWindow::setStagePace(int framesPerSecond) { modelWindowRates().stage = framesPerSecond; }

int ModelWindow::stagePace() { return modelWindowRates().stage; }

int ModelWindow::fastestAsked() { return modelWindowRates().fastest; }

// With a stage pace of 60 and asks of 30 and 120 this returns 120; if nothing is asked before the
// next call, that one returns 60. The floor of 1 holds even for a pace of 0.
int ModelWindow::settle() {
    ModelWindowRates& rates = modelWindowRates();
    const int rate = std::max(rates.stage, rates.fastest);
    rates.fastest = 0;
    return std::max(rate, 1);
}

}  // namespace tessaron
