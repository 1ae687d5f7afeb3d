/*
 * Makes the two lookup tables and the reading conversion only when first asked for, then hands out
 * the same ones on later calls.
 */
#include "msgcore/edit/ConversionCache.h"

#include <cstdlib>
#include <new>

#include "msgcore/edit/ShownPiece.h"
#include "msgcore/edit/TypedConversion.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/text/Jislib.h"

namespace msg {

ConversionCache::ConversionCache() = default;
ConversionCache::ConversionCache(const ReadingConversion& reading) : reading_(&reading) {}
ConversionCache::ConversionCache(const ReadingConversion& (*load)()) : load_(load) {}
// Defaulted here because destroying the TypedPiece array needs the complete type, which the header
// only declares.
ConversionCache::~ConversionCache() = default;
ConversionCache::ConversionCache(ConversionCache&&) noexcept = default;
ConversionCache& ConversionCache::operator=(ConversionCache&&) noexcept = default;

// The array comes from calloc, so it must go back through free; delete[] on it would be undefined.
void ConversionCache::Free::operator()(ShownPiece* p) const { std::free(p); }

ShownPiece* ConversionCache::ShownPieces(DisplayMode mode) {
  // A refusal is not remembered: once the code tables are loaded, the next call makes the array.
  if (mode != DisplayMode::Table || !TablesLoaded) return nullptr;
  if (!shown_) {
    // calloc: pages of it that no character reaches are never touched.
    shown_.reset(static_cast<ShownPiece*>(std::calloc(size_t{1} << 16, sizeof(ShownPiece))));
    if (!shown_) throw std::bad_alloc();
  }
  return shown_.get();
}

TypedPiece* ConversionCache::TypedPieces(DisplayMode mode) {
  if (mode != DisplayMode::Table || !TablesLoaded) return nullptr;
  if (!typed_) typed_ = std::make_unique<TypedPiece[]>(kTypedSlots);
  return typed_.get();
}

const ReadingConversion& ConversionCache::reading() const {
  // If the loader throws, reading_ stays null and the next call runs it again.
  if (reading_ == nullptr && load_ != nullptr) reading_ = &load_();
  if (reading_ == nullptr) throw MsgError(ErrorKind::ReadingUnavailable);
  return *reading_;
}

}  // namespace msg
