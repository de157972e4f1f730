#pragma once

#include <QString>
#include <exception>
#include <functional>


/// The one failure type of the program's services and model. It carries the German message
/// that the standard error display shows (followed by ".").
class Failure : public std::exception
{
public:
    explicit Failure(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

/// Fills %s in one of the message templates ("Kann Datei %s nicht öffnen").
inline QString formatMessage(QString pattern, const QString &arg)
{
    const qsizetype at = pattern.indexOf(QLatin1String("%s"));
    if (at >= 0)
        pattern.replace(at, 2, arg);
    return pattern;
}
