#pragma once

#include <QByteArray>

#include <optional>

// A part of a test that must run in a process of its own (one that crashes,
// one that races another start): the test starts its own program again with
// the environment entry below, and that program runs the body the entry
// names in place of its tests, once the home is temporary and the
// application exists. The body's return is the child's exit status. A body
// is no test: a run of the program's tests never meets it.
namespace TestChild {

using Body = int (*)();

// Makes `body` the one to run where the entry names `name`; called at file
// scope: `const bool added = TestChild::add("name", body);`.
bool add(const char* name, Body body);

// The environment entry ("NAME=value") that has a child run `name`'s body.
QByteArray environmentEntry(const char* name);

// The body the environment names, run, and its exit status; nothing where
// the environment names none.
std::optional<int> runNamed();

}  // namespace TestChild
