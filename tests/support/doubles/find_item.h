// Finding items of a Qt Quick tree by object name, for view tests.
#pragma once

#include <QQuickItem>
#include <QString>

namespace vorlu::test {

// An item by object name in the item tree (view delegates are not QObject children).
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace vorlu::test
