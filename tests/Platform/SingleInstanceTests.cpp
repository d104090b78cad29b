#include "Platform/SingleInstance.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <iostream>

// Run as a child by the race test: starts an instance and prints its role; the
// primary stays up until told to quit through a file.
TEST(SingleInstanceChild, Run)
{
    const QString folder = qEnvironmentVariable("PELLOQUIN_SINGLE_INSTANCE_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "only run as a child of SingleInstance.SixSimultaneousStartsLeaveOneInstance";
    SingleInstance instance(QStringLiteral("race"), folder);
    int received = 0;
    QObject::connect(&instance, &SingleInstance::messageReceived, [&](const QString&) { ++received; });
    const auto role = instance.start(QStringLiteral("pelloquin://capture"));
    std::cout << (role == SingleInstance::Role::primary ? "ROLE=primary" : role == SingleInstance::Role::secondary ? "ROLE=secondary" : "ROLE=failed")
              << std::endl;
    if (role == SingleInstance::Role::primary) {
        TestEnvironment::waitFor([&] { return QFile::exists(folder + "/quit"); }, std::chrono::seconds(30));
        std::cout << "RECEIVED=" << received << std::endl;
    }
}

TEST(SingleInstance, ASecondStartHandsItsLinkToTheFirst)
{
    QTemporaryDir folder;
    // The child process uses the instance name "race".
    SingleInstance first(QStringLiteral("race"), folder.path());
    ASSERT_EQ(first.start(QString()), SingleInstance::Role::primary);
    EXPECT_EQ(QFileInfo(folder.path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    QStringList messages;
    QObject::connect(&first, &SingleInstance::messageReceived, [&](const QString& m) { messages << m; });

    // The second start runs in another process, as it would for real.
    QProcess second;
    second.setProgram(QCoreApplication::applicationFilePath());
    second.setArguments({"--gtest_filter=SingleInstanceChild.Run"});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PELLOQUIN_SINGLE_INSTANCE_DIR", folder.path());
    second.setProcessEnvironment(environment);
    second.start();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return second.state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
    EXPECT_TRUE(second.readAllStandardOutput().contains("ROLE=secondary"));
    EXPECT_EQ(messages, QStringList{"pelloquin://capture"});
}

TEST(SingleInstance, SixSimultaneousStartsLeaveOneInstance)
{
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PELLOQUIN_SINGLE_INSTANCE_DIR", folder.path());
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < 6; ++i) {
        auto child = std::make_unique<QProcess>();
        child->setProgram(QCoreApplication::applicationFilePath());
        child->setArguments({"--gtest_filter=SingleInstanceChild.Run"});
        child->setProcessEnvironment(environment);
        child->start();
        children.push_back(std::move(child));
    }
    // Every secondary has exited once five lines say so.
    QMap<QString, int> roles;
    auto secondaries = [&] {
        int count = 0;
        for (auto& child : children)
            if (child->state() == QProcess::NotRunning)
                ++count;
        return count;
    };
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return secondaries() == 5; }, std::chrono::seconds(20)));
    QFile quit(folder.path() + "/quit");
    ASSERT_TRUE(quit.open(QIODevice::WriteOnly));
    quit.close();
    for (auto& child : children) {
        if (child->state() != QProcess::NotRunning)
            ASSERT_TRUE(child->waitForFinished(20000));
        const QByteArray output = child->readAllStandardOutput();
        for (const char* role : {"ROLE=primary", "ROLE=secondary", "ROLE=failed"})
            if (output.contains(role))
                roles[role]++;
        if (output.contains("ROLE=primary"))
            EXPECT_TRUE(output.contains("RECEIVED=5")) << output.toStdString();
    }
    EXPECT_EQ(roles["ROLE=primary"], 1);
    EXPECT_EQ(roles["ROLE=secondary"], 5);
    EXPECT_EQ(roles["ROLE=failed"], 0);
}
