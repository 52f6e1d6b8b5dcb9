/*
 * Reads a dialog log into one QJsonObject per line and helps tests check its fields. A line that
 * is not a JSON object fails the test without stopping it, yet still adds an empty object, so
 * record indices keep matching line numbers.
 */
#pragma once
// Reading the dialog log in tests: each line must be one JSON object.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

inline std::vector<QJsonObject> ReadDialogLog(const std::string& path) {
    std::vector<QJsonObject> records;
    std::istringstream lines(testing_support::ReadAll(path));
    for (std::string line; std::getline(lines, line);) {
        QJsonParseError err{};
        QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &err);
        EXPECT_EQ(err.error, QJsonParseError::NoError) << "not JSON: " << line;
        EXPECT_TRUE(doc.isObject()) << line;
        records.push_back(doc.object());
    }
    return records;
}

// Flags a missing or non-string key without stopping the test; the value then comes back empty.
inline std::string Str(const QJsonObject& o, const char* key) {
    EXPECT_TRUE(o.value(QLatin1String(key)).isString()) << key << " is not a string";
    return o.value(QLatin1String(key)).toString().toStdString();
}

inline std::vector<std::string> Buttons(const QJsonObject& o) {
    std::vector<std::string> out;
    for (const QJsonValue& v : o.value(QLatin1String("buttons")).toArray())
        out.push_back(v.toString().toStdString());
    return out;
}
