// Folder walks that never follow symbolic links: the total size of the regular files below a
// folder, and removing what a folder holds (a link is removed as a link, its target is left).
// Plain blocking file-system calls: run them off the GUI thread where a tree may be large
// (runOffThread).
#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>

#include <qcorofuture.h>
#include <qcorotask.h>

namespace vorlu {

// Sum of the lengths of the regular files below `folder`, at any depth; folders, links and
// other kinds add nothing, unreadable entries are skipped; 0 for a folder that is missing.
qint64 treeSize(const QString &folder);

// Removes every entry inside `folder` (folders with their contents); links are removed as
// links, never followed. An entry that cannot be removed is skipped.
void removeFolderContents(const QString &folder);

// Runs `work` on the global thread pool; completes on the caller's thread with its value.
template<typename T>
QCoro::Task<T> runOffThread(std::function<T()> work)
{
    // The pool takes copyable work only: the promise is shared.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->start();
        promise->addResult(work());
        promise->finish();
    });
    co_await future;
    T value = future.result();
    co_return value;
}

} // namespace vorlu
