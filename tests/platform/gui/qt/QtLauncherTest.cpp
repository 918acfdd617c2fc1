// The launcher entry claims the kinds of XML file that the Open dialog offers, and the MIME
// package names the kinds that the desktop's database does not.
#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <map>

#include "platform/gui/qt/QtFileDialog.h"

namespace {

QString ReadText(const char* path)
{
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList ClaimedTypes()
{
    const QRegularExpressionMatch line = QRegularExpression(QStringLiteral("^MimeType=(.*)$"),
                                                            QRegularExpression::MultilineOption)
                                             .match(ReadText(TARNQUILL_DESKTOP_FILE));
    return line.captured(1).split(u';', Qt::SkipEmptyParts);
}

// Our package's globs and the type each names; also checks that each type is XML.
std::map<QString, QString> PackageGlobs()
{
    std::map<QString, QString> globs;
    QXmlStreamReader reader(ReadText(TARNQUILL_MIME_PACKAGE));
    QString type;
    bool subclassOfXml = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QStringLiteral("mime-type")) {
            type = reader.attributes().value(QStringLiteral("type")).toString();
            subclassOfXml = false;
        } else if (reader.isStartElement() && reader.name() == QStringLiteral("sub-class-of")) {
            subclassOfXml = reader.attributes().value(QStringLiteral("type")) == QStringLiteral("application/xml");
        } else if (reader.isStartElement() && reader.name() == QStringLiteral("glob")) {
            globs[reader.attributes().value(QStringLiteral("pattern")).toString()] = type;
        } else if (reader.isEndElement() && reader.name() == QStringLiteral("mime-type")) {
            EXPECT_TRUE(subclassOfXml) << type.toStdString() << " is a kind of application/xml";
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return globs;
}

TEST(Launcher, ClaimsEveryTypeOfItsMimePackage)
{
    const QStringList claimed = ClaimedTypes();
    ASSERT_TRUE(claimed.contains(QStringLiteral("application/xml")));
    ASSERT_TRUE(claimed.contains(QStringLiteral("text/xml")));
    const std::map<QString, QString> globs = PackageGlobs();
    ASSERT_FALSE(globs.empty());
    for (const auto& [pattern, type] : globs) EXPECT_TRUE(claimed.contains(type)) << type.toStdString();
}

TEST(Launcher, ClaimsTheTypeOfEachKindTheOpenDialogNamesFirst)
{
    // The kinds the dialog's filter starts with, and a file of each as the desktop types it: by
    // our package's globs, else by the desktop's database.
    const QStringList claimed = ClaimedTypes();
    const std::map<QString, QString> globs = PackageGlobs();
    const QString filter = FileDialogFilter(FileDialogRequest{});
    const QMimeDatabase database;
    for (const char* name : {"a.xml", "a.xsd", "a.xsl", "a.xslt", "a.svg", "a.rss", "a.atom", "a.xhtml", "a.kml",
                             "a.gpx", "a.plist", "a.csproj", "web.config", "a.rdf", "a.xliff"}) {
        const QString file = QString::fromLatin1(name);
        const QString pattern = QStringLiteral("*.") + file.section(u'.', -1);
        EXPECT_TRUE(filter.contains(pattern + u' ') || filter.contains(pattern + u')')) << name << " is offered";
        QString type;
        for (const auto& [glob, named] : globs)
            if (QRegularExpression::fromWildcard(glob).match(file).hasMatch()) type = named;
        if (type.isEmpty()) type = database.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name();
        EXPECT_TRUE(claimed.contains(type)) << name << " is " << type.toStdString();
    }
}

}  // namespace
