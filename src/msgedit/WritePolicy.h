#pragma once

// The window's choice for its process: a write past the file-size limit fails with an
// error the window shows as a refusal, instead of ending the program with a temporary
// file left. Process-wide, so main makes it, once, before the window exists.
void KeepWritesPastSizeLimitAsErrors();
