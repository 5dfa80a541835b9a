// The notification rules of the model's fields: equal sets tell nobody, "always" fields tell on every
// set, in-place changes tell once, and after-set hooks run on every set with the previous value.
#include "platform/core/observable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tessaron {
namespace {

TEST(Observable, ChangeFieldTellsOnlyWhenTheValueDiffers) {
    Observable<std::int64_t> index{1};
    int told = 0;
    index.observe([&] { ++told; });
    EXPECT_FALSE(index.set(1));
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(index.set(2));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(index.get(), 2);
    // The version starts at 0 and counts the one real change; the refused set(1) did not raise it.
    EXPECT_EQ(index.version(), 1u);
}

TEST(Observable, NotANumberAlwaysCountsAsAChange) {
    // NaN compares unequal even to itself, so both sets below count as changes though the value
    // looks the same.
    Observable<double> beats{NAN};
    int told = 0;
    beats.observe([&] { ++told; });
    beats.set(NAN);
    beats.set(NAN);
    EXPECT_EQ(told, 2);
}

TEST(Observable, AlwaysFieldTellsOnEverySet) {
    AlwaysObservable<std::string> analysis{std::string("same")};
    int told = 0;
    analysis.observe([&] { ++told; });
    analysis.set("same");
    analysis.set("same");
    EXPECT_EQ(told, 2);
}

TEST(Observable, InPlaceChangeTellsOnceWhateverItDid) {
    Observable<std::vector<int>> steps;
    int told = 0;
    steps.observe([&] { ++told; });
    steps.modify([](std::vector<int>& v) { v.push_back(1); });
    EXPECT_EQ(told, 1);
    // modify() does not compare before and after, so even an empty change tells the observers.
    steps.modify([](std::vector<int>&) {});
    EXPECT_EQ(told, 2);
    EXPECT_EQ(steps.get(), std::vector<int>{1});
}

TEST(Observable, HookRunsOnEverySetWithThePreviousValue) {
    Observable<int> shown{1};
    std::vector<int> previous;
    int told = 0;
    shown.observe([&] { ++told; });
    shown.setHook([&](const int& before) { previous.push_back(before); });
    shown.set(1);
    shown.set(2);
    shown.modify([](int& v) { v = 3; });
    // set(1) changes nothing but still runs the hook with 1, set(2) passes 1 and modify() passes
    // 2. Observers hear only the last two.
    EXPECT_EQ(previous, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(told, 2);
}

TEST(Observable, UntrackedFieldTellsNobodyButRunsItsHook) {
    Hooked<int> gliding;
    int told = 0;
    int hooked = 0;
    gliding.observe([&] { ++told; });
    gliding.setHook([&](const int&) { ++hooked; });
    gliding.set(4);
    gliding.modify([](int& v) { ++v; });
    EXPECT_EQ(told, 0);
    EXPECT_EQ(hooked, 2);
}

TEST(Observable, ObserversMayForgetThemselvesAndSetAgainWhileTold) {
    Observable<int> field;
    int first = 0;
    int second = 0;
    // Declared before the observer because the lambda captures it by reference: its value is known
    // only once observe() has returned.
    Observable<int>::Token token = 0;
    token = field.observe([&] {
        ++first;
        field.forget(token);
        field.set(field.get() + 10);  // told again, without the forgotten observer
    });
    field.observe([&] { ++second; });
    field.set(1);
    EXPECT_EQ(first, 1);
    // set(1) tells the first observer, which forgets itself and sets 11. That inner set tells the
    // second observer, and the outer round then tells it again.
    EXPECT_EQ(second, 2);
    EXPECT_EQ(field.get(), 11);
}

}  // namespace
}  // namespace tessaron
