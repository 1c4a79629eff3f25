// arv_status.cpp - the mapping of Aravis's error domains onto the contract's status codes.
#include "aravis/arv_status.h"

#include <arv.h>
#include <gio/gio.h>

namespace kvxarv {

namespace {

// One row of a domain's table. A code has meaning only within its own GError domain, so rows of
// different domains must not share a table.
struct CodeMapping {
    int code;
    KvxError_t status;
};

// Several codes may share one status: a lost connection, a protocol error and a failed transfer
// all become KvxErrorIO, so the original code cannot be recovered from the result.
constexpr CodeMapping kDeviceErrors[] = {
    {ARV_DEVICE_ERROR_WRONG_FEATURE, KvxErrorWrongType},
    {ARV_DEVICE_ERROR_FEATURE_NOT_FOUND, KvxErrorNotFound},
    {ARV_DEVICE_ERROR_NOT_CONNECTED, KvxErrorIO},
    {ARV_DEVICE_ERROR_PROTOCOL_ERROR, KvxErrorIO},
    {ARV_DEVICE_ERROR_TRANSFER_ERROR, KvxErrorIO},
    {ARV_DEVICE_ERROR_TIMEOUT, KvxErrorTimeout},
    {ARV_DEVICE_ERROR_NOT_FOUND, KvxErrorNotFound},
    {ARV_DEVICE_ERROR_INVALID_PARAMETER, KvxErrorBadParameter},
    {ARV_DEVICE_ERROR_GENICAM_NOT_FOUND, KvxErrorXml},
    {ARV_DEVICE_ERROR_NO_STREAM_CHANNEL, KvxErrorNotAvailable},
    {ARV_DEVICE_ERROR_NOT_CONTROLLER, KvxErrorInvalidAccess},
    {ARV_DEVICE_ERROR_UNKNOWN, KvxErrorUnknown},
    {ARV_DEVICE_ERROR_PROTOCOL_ERROR_NOT_IMPLEMENTED, KvxErrorNotImplemented},
    {ARV_DEVICE_ERROR_PROTOCOL_ERROR_INVALID_PARAMETER, KvxErrorInvalidValue},
    {ARV_DEVICE_ERROR_PROTOCOL_ERROR_INVALID_ADDRESS, KvxErrorInvalidAddress},
    {ARV_DEVICE_ERROR_PROTOCOL_ERROR_WRITE_PROTECT, KvxErrorInvalidAccess},
    {ARV_DEVICE_ERROR_PROTOCOL_ERROR_BAD_ALIGNMENT, KvxErrorInvalidAddress},
    {ARV_DEVICE_ERROR_PROTOCOL_ERROR_ACCESS_DENIED, KvxErrorInvalidAccess},
    {ARV_DEVICE_ERROR_PROTOCOL_ERROR_BUSY, KvxErrorBusy},
};

// Faults in the camera's own description, such as bad syntax or an undefined property, become
// KvxErrorXml, while a value that does not fit, such as one out of range, becomes
// KvxErrorInvalidValue.
constexpr CodeMapping kGenicamErrors[] = {
    {ARV_GC_ERROR_PROPERTY_NOT_DEFINED, KvxErrorXml},
    {ARV_GC_ERROR_PVALUE_NOT_DEFINED, KvxErrorXml},
    {ARV_GC_ERROR_INVALID_PVALUE, KvxErrorXml},
    {ARV_GC_ERROR_EMPTY_ENUMERATION, KvxErrorNotAvailable},
    {ARV_GC_ERROR_OUT_OF_RANGE, KvxErrorInvalidValue},
    {ARV_GC_ERROR_NO_DEVICE_SET, KvxErrorNotAvailable},
    {ARV_GC_ERROR_NO_EVENT_IMPLEMENTATION, KvxErrorNotImplemented},
    {ARV_GC_ERROR_NODE_NOT_FOUND, KvxErrorNotFound},
    {ARV_GC_ERROR_ENUM_ENTRY_NOT_FOUND, KvxErrorInvalidValue},
    {ARV_GC_ERROR_INVALID_LENGTH, KvxErrorInvalidValue},
    {ARV_GC_ERROR_READ_ONLY, KvxErrorInvalidAccess},
    {ARV_GC_ERROR_SET_FROM_STRING_UNDEFINED, KvxErrorWrongType},
    {ARV_GC_ERROR_GET_AS_STRING_UNDEFINED, KvxErrorWrongType},
    {ARV_GC_ERROR_INVALID_BIT_RANGE, KvxErrorXml},
    {ARV_GC_ERROR_INVALID_SYNTAX, KvxErrorXml},
};

constexpr CodeMapping kChunkErrors[] = {
    {ARV_CHUNK_PARSER_ERROR_INVALID_FEATURE_TYPE, KvxErrorWrongType},
    {ARV_CHUNK_PARSER_ERROR_BUFFER_NOT_FOUND, KvxErrorNoData},
    {ARV_CHUNK_PARSER_ERROR_CHUNK_NOT_FOUND, KvxErrorNotFound},
};

// The array's length is deduced from the argument, so a table can grow without a count to update.
// The first matching row wins.
template <size_t N>
KvxError_t Lookup(const CodeMapping (&table)[N], int code, KvxError_t otherwise) {
    for (const CodeMapping& row : table)
        if (row.code == code) return row.status;
    return otherwise;
}

}  // namespace

// Reads the error without freeing it, so ownership stays with the caller. Null is GLib's sign for
// no error and gives success.
KvxError_t StatusOf(const GError* error) {
    if (error == nullptr) return KvxErrorSuccess;
    // The domain is settled before the code is looked up, as equal numbers occur in different
    // domains. ARV_DEVICE_ERROR_TIMEOUT gives KvxErrorTimeout; a device code without a row gives
    // KvxErrorOther, which stays distinct from the listed KvxErrorUnknown.
    if (error->domain == ARV_DEVICE_ERROR) return Lookup(kDeviceErrors, error->code, KvxErrorOther);
    if (error->domain == ARV_GC_ERROR) return Lookup(kGenicamErrors, error->code, KvxErrorOther);
    if (error->domain == ARV_CHUNK_PARSER_ERROR) return Lookup(kChunkErrors, error->code, KvxErrorOther);
    // Only the timeout is told apart here; every other GIO code, cancellation included, is
    // reported as KvxErrorIO.
    if (error->domain == G_IO_ERROR) return error->code == G_IO_ERROR_TIMED_OUT ? KvxErrorTimeout : KvxErrorIO;
    return KvxErrorOther;
}

}  // namespace kvxarv
