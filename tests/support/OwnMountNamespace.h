#pragma once

#include <functional>
#include <string>

// A test program that mounts (FullDisk, BoundFolder) moves, before main() and
// while it has one thread, into a mount namespace of its own, so that its
// mounts vanish with it and every program it starts (the program under test
// in a journey) sees the same folders. As an ordinary user it also enters a
// user namespace in which it keeps its own uid and gid: it may mount there,
// and file permissions stay those of an ordinary user (the right to mount is
// only raised around the mount itself, and the programs it starts have
// none). Root that may not mount, as in many containers, enters one too and
// keeps its rights there.
namespace OwnMountNamespace {

// Why this program cannot mount (the machine refuses user namespaces, say);
// empty when it can.
std::string refused();

// Runs `call` (a mount(2) or umount2(2)) with the right to mount raised, and
// gives back its result, errno kept.
int withMountRight(const std::function<int()>& call);

}  // namespace OwnMountNamespace
