// The two store actions of the main dialog, without a window: delete one message, or mark it
// read, through the mail client's store interface. Each returns 1 when the store carried the
// action out and 0 otherwise; a refusal by the store appends a two-line entry to the error log.
// A null store (released by End Session or closing) gives 0 without touching anything.
#pragma once

#include "platform/storecom/storecom.h"

#include <cstdint>
#include <string>

// folderId and messageId are the store folder id and message id of the message's file item.
int OnDeleteMessage(IStoreNamespace* store, uint32_t folderId, uint32_t messageId, const std::u16string& errorsFile);
int OnMarkMessage(IStoreNamespace* store, uint32_t folderId, uint32_t messageId, const std::u16string& errorsFile);
