/*
 * Opens a zip archive held in memory and copies its members out by index. Failures are reported to
 * the running test without ending it, so a caller may get an empty list.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <zip.h>

#include <utility>
#include <vector>

// The members of a zip archive in the order stored, each with its bytes; read with libzip, not with the writer's Qt.
inline std::vector<std::pair<QString, QByteArray>> ReadZipMembers(const QByteArray& archive)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which still belongs to archive and must stay
    // alive until zip_close.
    zip_source_t* source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    std::vector<std::pair<QString, QByteArray>> members;
    if (!zip) {
        ADD_FAILURE() << zip_error_strerror(&error);
        // Only a successful open hands the source over to zip; after a failed one it is still ours
        // to free.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return members;
    }
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(index), 0, &stat);
        QByteArray bytes(int(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(index), 0);
        EXPECT_EQ(zip_fread(file, bytes.data(), stat.size), zip_int64_t(stat.size));
        zip_fclose(file);
        members.emplace_back(QString::fromUtf8(stat.name), bytes);
    }
    zip_close(zip);
    zip_error_fini(&error);
    return members;
}
