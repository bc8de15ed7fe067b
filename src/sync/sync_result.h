// The one result record of a synchronisation and of keeping a playbook on Vantrel Network:
// progress, or the final success or failure with what the service answered. A value type.
#pragma once

#include <QString>
#include <QStringList>

#include "shell/json.h"

struct SyncResult {
    enum class Kind { progress, success, failure };

    Kind kind = Kind::progress;
    // Progress: `current` of `total` done (playbooks of a full synchronisation, with a fraction
    // for a download under way; bytes of an upload).
    double current = 0;
    double total = 0;
    // Taken from the service's answer when the record stands for one; empty and 0 otherwise.
    QString action;
    int status = 0;     // the HTTP status; 113 when there was no connection
    QString errorCode;  // the service's code ("NotFoundError", …) when it gave one
    QString message;
    // A success's data: the service's copy of the playbook; after an upload only its `id`,
    // `name` and `updatedAt` (the copy itself went into the device's file).
    Json data;
    // A full synchronisation's failure: the service playbooks it could not take onto the device.
    QStringList failedPlaybooks;

    bool isFinal() const { return kind != Kind::progress; }
    bool succeeded() const { return kind == Kind::success; }

    static SyncResult progress(double current, double total);
    static SyncResult success();
    static SyncResult failure();
    // The service client's result record as a synchronisation result.
    static SyncResult fromService(const Json& record);
};
