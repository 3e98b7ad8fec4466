#pragma once
// The commands of the batch tool, callable in-process for tests.

#include <QIODevice>
#include <QStringList>

namespace lx::batch {

// Runs "lintrex ARGS..." (args without the program name), writing the command's output to
// out and its messages to err (both UTF-8). Returns the exit code: 0 success, 1 failure,
// 2 wrong usage, 3 partial (done, but something was left out or ignored). "download" runs
// an event loop and needs a QCoreApplication.
int runBatchCommand(const QStringList& args, QIODevice& out, QIODevice& err);

}  // namespace lx::batch
