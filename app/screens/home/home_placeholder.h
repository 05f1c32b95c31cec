// State of the page that stands for the home page until it lands: loads the source list, makes
// the selected source current and lists the first page of its titles, each opening its detail
// page. GUI-thread only; owned by its page.
#pragma once

#include "models/vod_model.h"
#include "widgets/kit/screen_state.h"

#include <QQmlEngine>
#include <QVariantList>

#include <qcorotask.h>

namespace vorlu {

class HomePlaceholderState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList titleNames READ titleNames NOTIFY changed FINAL)
public:
    using ScreenState::ScreenState;

    QStringList titleNames() const;
    Q_INVOKABLE void open(int index);

Q_SIGNALS:
    void changed();

protected:
    void ready() override;

private:
    QCoro::Task<void> load();

    QList<VodModel> m_titles;
};

} // namespace vorlu
