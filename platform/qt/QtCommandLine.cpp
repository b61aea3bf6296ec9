#include "platform/qt/QtCommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

namespace quillbox::qt {

namespace {

constexpr const char* KDescription =
    "Saves every text copied to the clipboard as a new .txt file, in a directory named after today's date\n"
    "under the current directory or the one -C names. It shows an icon in the notification area and needs\n"
    "a desktop session. See quillbox(1).";

// Each byte of an argument stands for one character (Latin-1) from parsing to printing: the options are
// ASCII, and a directory or a wrong argument comes back as the same bytes whatever the locale and whether or
// not they are UTF-8, where a decoding would turn a stray byte into U+FFFD.
QString FromBytes(const char* bytes)
{
    return QString::fromLatin1(bytes);
}

std::string ToBytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

std::string Failed(const QString& why)
{
    return "quillbox: " + ToBytes(why) + "\nTry 'quillbox --help' for more information.\n";
}

} // namespace

TCommandLine ParseCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << FromBytes(argv[i]);

    // Not addHelpOption() and addVersionOption(): those bring --help-all, the Qt options of an application
    // object that does not exist yet, and a usage line that names "<executable_name>" without one.
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(KDescription));
    const QCommandLineOption directory(
        {QStringLiteral("C"), QStringLiteral("directory")},
        QStringLiteral("Save the date directories under DIR instead of the current directory; DIR must exist. "
                       "xdg:NAME or xdg:NAME/PATH names a user directory (NAME as for xdg-user-dir, such as "
                       "DOCUMENTS) or PATH under it, created with mode 0700 when missing: the menu entry uses "
                       "xdg:DOCUMENTS/Quillbox."),
        QStringLiteral("DIR"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and exit."));
    parser.addOptions({directory, help, version});

    TCommandLine result;
    if (!parser.parse(arguments)) {
        result.ExitStatus = 2;
        result.Output = Failed(parser.errorText());
    } else if (!parser.positionalArguments().isEmpty()) {
        result.ExitStatus = 2;
        result.Output = Failed(QStringLiteral("unexpected argument '%1'; a directory is given with -C DIR.")
                                   .arg(parser.positionalArguments().constFirst()));
    } else if (parser.isSet(help)) {
        QString text = parser.helpText();
        // The first line is the usage line; with no application object it cannot name the program.
        text.replace(0, text.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: quillbox [-C DIR]"));
        result.ExitStatus = 0;
        result.Output = ToBytes(text);
    } else if (parser.isSet(version)) {
        result.ExitStatus = 0;
        result.Output = "quillbox " QUILLBOX_VERSION "\n";
    } else if (parser.isSet(directory)) {
        result.Directory = ToBytes(parser.value(directory));
    }
    return result;
}

} // namespace quillbox::qt
