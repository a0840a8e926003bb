// tesmorel-render's picture written to a PNG file, beside the image library's own save.
#pragma once

// Registers the PNG writes.
void registerPngBenchmarks();
