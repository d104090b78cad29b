#pragma once

namespace ThreadPoolUse {

// Whether this thread may hand work to the shared thread pool and wait for
// it. Only the GUI thread does: a pooled worker waiting on its own pool
// could starve it.
bool allowedHere();

}  // namespace ThreadPoolUse
