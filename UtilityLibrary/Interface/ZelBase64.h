/* Base64 text (narrow characters, "=" padding) to and from bytes. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"

/* size: the buffer's capacity in bytes on entry, the text's length on return.
   lineLength > 0 breaks the text into lines joined by "\n"; no line break
   ends the text and no NUL is written. -15 when the buffer is null or too
   small (size then holds the length); -2 a null argument or a negative
   length; -5 on failure. */
ZEL_EXTERN_C TZelResult ZEL_API ZelBase64_Encode(const void* data, int32_t length, int32_t lineLength, char* buffer,
                                                 uint32_t* size);
/* Decodes a NUL-terminated text, skipping every character outside the
   alphabet; size as above, in bytes. */
ZEL_EXTERN_C TZelResult ZEL_API ZelBase64_Decode(const char* text, void* buffer, uint32_t* size);
