// The one error type of the script engine and the script source service. Its text form,
// what() and toString(), is "JsSpiderException: " followed by the message.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vorlu {

class JsSpiderException : public std::exception
{
public:
    explicit JsSpiderException(QString message)
        : m_message(std::move(message))
        , m_what((QStringLiteral("JsSpiderException: ") + m_message).toStdString())
    {}

    const QString &message() const { return m_message; }
    QString toString() const { return QString::fromStdString(m_what); }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

} // namespace vorlu
