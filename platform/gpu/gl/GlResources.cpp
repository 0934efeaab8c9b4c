// Textures, surfaces and vertex buffers of the OpenGL device.
#include <algorithm>
#include <cstring>

#include "platform/gpu/gl/GlDevice.h"

namespace zelvo::gpu {

// Each resource registers with its device on construction; the destructor unregisters it only
// while FDevice is still set.
TGlResource::TGlResource(TGlDevice* Device, TPool Pool) : FDevice(Device), FPool(Pool) { FDevice->Register(this); }

TGlResource::~TGlResource() {
  if (FDevice) FDevice->Unregister(this);
}

// ---- textures

TGlTexture::TGlTexture(TGlDevice* Device, uint32_t Width, uint32_t Height, uint32_t Levels, uint32_t Usage,
                       TFormat Format, TPool Pool)
    : TGlResource(Device, Pool), FUsage(Usage), FFormat(Format) {
  // Builds the level chain, halving width and height per level by integer division but never below
  // 1. Levels 0 means go down to 1x1, and the 1x1 break also caps a larger Levels; for example,
  // 8x2 with Levels 0 gives 8x2, 4x1, 2x1, 1x1. Only the Managed pool gets a zeroed CPU copy of
  // w*h*bpp bytes per level.
  uint32_t w = Width, h = Height;
  const uint32_t bpp = BytesPerPixel(Format);
  for (uint32_t i = 0; Levels == 0 || i < Levels; ++i) {
    TLevel level{w, h, {}, false, false, false};
    if (Pool == TPool::Managed) level.Data.assign(size_t(w) * h * bpp, 0);
    FLevels.push_back(std::move(level));
    if (w == 1 && h == 1) break;
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
}

TGlTexture::~TGlTexture() {
  if (FDevice) ReleaseGl();
}

bool TGlTexture::Create() {
  const TGlFormat gl = GlFormatOf(FFormat);
  // Formats without an OpenGL description fail, and so does D16. A render target also needs a
  // renderable format, checked before any GL object is made.
  if (!gl.Internal || FFormat == TFormat::D16) return false;
  if (IsRenderTarget() && !gl.Renderable) return false;
  if (!FDevice->MakeCurrent()) return false;
  glGenTextures(1, &FName);
  FDevice->BindForUpload(FName);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // A texture is complete with the levels it has, so one level never samples black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(FLevels.size()) - 1);
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, gl.Swizzle);
  // Level data has packed rows of Width*bpp bytes, the Pitch LockRect reports, so unpack alignment
  // must be 1. A 3-wide level at 2 bytes per texel has 6-byte rows, which the default alignment of
  // 4 would read as 8. Levels with no CPU data upload nullptr, which allocates them with undefined
  // contents.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (size_t i = 0; i < FLevels.size(); ++i) {
    const TLevel& l = FLevels[i];
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(gl.Internal), static_cast<GLsizei>(l.Width),
                 static_cast<GLsizei>(l.Height), 0, gl.Format, gl.Type, l.Data.empty() ? nullptr : l.Data.data());
  }
  // glGetError is read once after all uploads, so any failed level fails Create; FName keeps the
  // name for ReleaseGl.
  if (glGetError() != GL_NO_ERROR) return false;
  // A render target gets a framebuffer with level 0 as its colour attachment and a depth-stencil
  // buffer of level 0's size from the device.
  if (IsRenderTarget()) {
    FTarget.Width = FLevels[0].Width;
    FTarget.Height = FLevels[0].Height;
    glGenFramebuffers(1, &FTarget.Fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, FTarget.Fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FName, 0);
    FTarget.Depth = FDevice->CreateDepthStencil(static_cast<GLsizei>(FTarget.Width), static_cast<GLsizei>(FTarget.Height));
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Only a complete framebuffer is cleared. ForgetFramebuffer(0) runs on both paths, and an
    // incomplete target leaves Fbo and Depth in FTarget for ReleaseGl to delete.
    if (complete) FDevice->ClearNewTarget(0);
    FDevice->ForgetFramebuffer(0);
    if (!complete) return false;
  }
  return true;
}

void TGlTexture::ReleaseGl() {
  // Without a current context the GL names cannot be deleted, so they are only dropped.
  if (!FDevice->MakeCurrent()) {
    FTarget = {};
    FName = 0;
    FAlphaPending = false;
    return;
  }
  // The alpha swizzle from SetAlphaPending goes with the texture. The framebuffer and its depth
  // buffer are deleted before the texture they attach, and each name is reported to the device
  // first.
  FAlphaPending = false;
  if (FTarget.Fbo) {
    FDevice->ForgetFramebuffer(FTarget.Fbo);
    glDeleteFramebuffers(1, &FTarget.Fbo);
    glDeleteRenderbuffers(1, &FTarget.Depth);
    FTarget = {};
  }
  if (FName) {
    FDevice->ForgetTextureName(FName);
    glDeleteTextures(1, &FName);
    FName = 0;
  }
}

THResult TGlTexture::GetLevelDesc(uint32_t Level, TSurfaceDesc& Desc) const {
  if (Level >= FLevels.size()) return hrInvalidCall;
  Desc = {FFormat, FUsage, FPool, FLevels[Level].Width, FLevels[Level].Height};
  return hrOk;
}

THResult TGlTexture::LockRect(uint32_t Level, TLockedRect& Locked, uint32_t Flags) {
  Locked = {};
  // Only Managed levels have CPU data to lock, and a level holds one lock at a time. Locked is
  // reset first, so a failed call returns null Bits and zero Pitch.
  if (Level >= FLevels.size() || FPool != TPool::Managed || FLevels[Level].Locked) return hrInvalidCall;
  TLevel& l = FLevels[Level];
  l.Locked = true;
  // A writing lock marks the level Dirty, so Flush uploads it, and Written, which Flush uses to
  // choose mip generation. Pitch is Width*bpp: 256 texels of 4 bytes give 1024.
  if (!(Flags & lockReadOnly)) l.Dirty = l.Written = true;
  Locked.Pitch = static_cast<int32_t>(l.Width * BytesPerPixel(FFormat));
  Locked.Bits = l.Data.data();
  return hrOk;
}

THResult TGlTexture::UnlockRect(uint32_t Level) {
  // Unlocking only clears the flag; the upload waits for Flush.
  if (Level >= FLevels.size() || !FLevels[Level].Locked) return hrInvalidCall;
  FLevels[Level].Locked = false;
  return hrOk;
}

THResult TGlTexture::GetSurfaceLevel(uint32_t Level, PSurface& Surface) {
  if (Level >= FLevels.size()) return hrInvalidCall;
  // Each call makes a new surface that shares ownership of the texture through shared_from_this,
  // so the texture must already be owned by a std::shared_ptr.
  Surface = std::make_shared<TGlSurface>(shared_from_this(), Level);
  return hrOk;
}

bool TGlTexture::Flush() {
  // Needs a GL texture; with no Dirty level, Flush returns true without binding anything. upper is
  // set once any level above 0 has been written.
  if (!FDevice || !FName) return false;
  bool upper = false, any = false;
  for (size_t i = 0; i < FLevels.size(); ++i) {
    any = any || FLevels[i].Dirty;
    upper = upper || (i > 0 && FLevels[i].Written);
  }
  if (!any) return true;
  // Take three levels with only level 0 written: level 0 uploads whole, then glGenerateMipmap
  // rebuilds levels 1 and 2. Written is never cleared, so once level 1 or 2 is written, generation
  // stops for good.
  const TGlFormat gl = GlFormatOf(FFormat);
  FDevice->BindForUpload(FName);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (size_t i = 0; i < FLevels.size(); ++i) {
    TLevel& l = FLevels[i];
    if (!l.Dirty) continue;
    l.Dirty = false;
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, static_cast<GLsizei>(l.Width),
                    static_cast<GLsizei>(l.Height), gl.Format, gl.Type, l.Data.data());
  }
  // Levels nobody wrote follow level 0, so that mip filtering never reads empty levels.
  if (!upper && FLevels.size() > 1 && FLevels[0].Written) glGenerateMipmap(GL_TEXTURE_2D);
  return true;
}

std::vector<uint32_t> TGlTexture::LevelPixels(uint32_t Level) const {
  // Level must be below the level count with its Data filled; ReadPixels calls this only for
  // Managed textures.
  const TLevel& l = FLevels[Level];
  std::vector<uint32_t> out(size_t(l.Width) * l.Height);
  const uint32_t bpp = BytesPerPixel(FFormat);
  for (size_t i = 0; i < out.size(); ++i) out[i] = DecodeTexel(FFormat, l.Data.data() + i * bpp);
  return out;
}

void TGlTexture::WriteLevel(uint32_t Level, const std::vector<uint32_t>& Pixels) {
  TLevel& l = FLevels[Level];
  const uint32_t bpp = BytesPerPixel(FFormat);
  // Encodes only as many pixels as Data holds: for a 4x4 level at 4 bytes (64 bytes), 20 pixels
  // write 16. Fewer pixels leave the remaining texels as they were.
  for (size_t i = 0; i < Pixels.size() && (i + 1) * bpp <= l.Data.size(); ++i)
    EncodeTexel(FFormat, Pixels[i], l.Data.data() + i * bpp);
  l.Dirty = l.Written = true;
}

void TGlTexture::SetAlphaPending(bool Pending) {
  // Does nothing when the state is unchanged or there is no GL texture. While pending, sampling
  // reads alpha as 1; clearing restores the format's own alpha swizzle.
  if (Pending == FAlphaPending || !FName) return;
  FAlphaPending = Pending;
  FDevice->BindForUpload(FName);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, Pending ? GL_ONE : GlFormatOf(FFormat).Swizzle[3]);
}

// ---- surfaces

TGlSurface::TGlSurface(std::shared_ptr<TGlTexture> Texture, uint32_t Level) : FTexture(std::move(Texture)), FLevel(Level) {}

TGlSurface::TGlSurface(TGlDevice* Device, TGlTarget* BackBuffer) : FDevice(Device), FBack(BackBuffer) {}

TSurfaceDesc TGlSurface::GetDesc() const {
  // A texture surface takes its level's description, and a back buffer takes the present-parameter
  // format at FBack's size. Otherwise the default TSurfaceDesc is returned.
  TSurfaceDesc d;
  if (FTexture) {
    FTexture->GetLevelDesc(FLevel, d);
  } else if (FDevice) {
    const TPresentParameters p = FDevice->GetPresentParameters();
    d = {p.BackBufferFormat, usageRenderTarget, TPool::Default, FBack->Width, FBack->Height};
  }
  return d;
}

TGlTarget* TGlSurface::Target() const {
  // A back buffer counts only while its device is set and its framebuffer exists. A texture counts
  // only at level 0, the level Create attaches, and only while Alive.
  if (FBack) return FDevice && FBack->Fbo ? FBack : nullptr;
  if (FTexture && FLevel == 0 && FTexture->Alive()) return FTexture->Target();
  return nullptr;
}

std::vector<uint32_t> TGlSurface::ReadPixels() {
  // Sources are tried in order: the back buffer, a texture's render target after SettleAlpha, then
  // a Managed level's CPU copy; anything else reads empty.
  if (FBack) return FDevice ? FDevice->ReadTarget(*FBack) : std::vector<uint32_t>{};
  if (!FTexture) return {};
  if (TGlTarget* t = Target()) {
    FTexture->Device()->SettleAlpha(*FTexture);
    return FTexture->Device()->ReadTarget(*t);
  }
  if (FTexture->Pool() == TPool::Managed) return FTexture->LevelPixels(FLevel);
  return {};
}

// ---- vertex buffers

TGlVertexBuffer::TGlVertexBuffer(TGlDevice* Device, uint32_t Length, uint32_t, uint32_t Fvf, TPool Pool)
    : TGlResource(Device, Pool), FLength(Length), FFvf(Fvf) {}

TGlVertexBuffer::~TGlVertexBuffer() {
  if (FDevice) DeleteStore();
}

bool TGlVertexBuffer::Create() {
  if (!FDevice->MakeCurrent()) return false;
  // No storage yet: the first write or draw makes it, once, with the contents.
  glGenBuffers(1, &FName);
  FStored = false;
  return glGetError() == GL_NO_ERROR;
}

void TGlVertexBuffer::Store() {
  // The whole copy goes in with glBufferData, bound to GL_COPY_WRITE_BUFFER so the array-buffer
  // binding stays untouched. The new storage has not been drawn from, so FDrawn resets.
  if (FStored || !FName || FMapped || !HasCopy()) return;
  glBindBuffer(GL_COPY_WRITE_BUFFER, FName);
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(FLength), FData.get(), GL_DYNAMIC_DRAW);
  FStored = true;
  FDrawn = false;
}

bool TGlVertexBuffer::HasCopy() {
  // Allocates FLength zeroed bytes, at least 1, so even a zero-length buffer gets a pointer;
  // returns false only when calloc fails.
  if (FData) return true;
  FData.reset(static_cast<uint8_t*>(std::calloc(FLength ? FLength : 1, 1)));
  if (!FData) return false;
  // Written through a mapping until now: the store holds the contents.
  if (FStored && FName && FDevice && FDevice->MakeCurrent()) {
    glBindBuffer(GL_COPY_READ_BUFFER, FName);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(FLength), FData.get());
  }
  return true;
}

// Gives the buffer new, empty storage and maps it for writing. Returns null on any failure, and
// Lock then uses the CPU copy.
void* TGlVertexBuffer::MapNewStore() {
  if (!FName || !FDevice || !FDevice->MakeCurrent()) return nullptr;
  glBindBuffer(GL_COPY_WRITE_BUFFER, FName);
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(FLength), nullptr, GL_DYNAMIC_DRAW);
  void* Data = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(FLength), GL_MAP_WRITE_BIT);
  if (!Data) return nullptr;
  // A new buffer reads as zeros, also where a lock leaves it unwritten.
  std::memset(Data, 0, FLength);
  return Data;
}

void TGlVertexBuffer::ReleaseGl() {
  // The device goes before the buffer: its contents stay for the locks that may follow.
  if (FName && FDevice->MakeCurrent()) {
    if (FMapped) Unlock();
    if (FStored) HasCopy();
  }
  DeleteStore();
}

void TGlVertexBuffer::DeleteStore() {
  if (!FName) return;
  // Without a current context, the name is dropped rather than deleted; an open mapping is closed
  // before deletion.
  if (!FDevice->MakeCurrent()) {
    FName = 0;
    return;
  }
  if (FMapped) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, FName);
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    FMapped = false;
  }
  FDevice->ForgetBufferName(FName);
  glDeleteBuffers(1, &FName);
  FName = 0;
}

THResult TGlVertexBuffer::Lock(uint32_t Offset, uint32_t Size, void** Data, uint32_t Flags) {
  if (Data) *Data = nullptr;
  // Offset is checked before the subtraction so that FLength - Offset cannot wrap. With FLength
  // 100 and Offset 40, Size 0 locks 60 bytes and Size 61 fails.
  if (FLocked || !Data || Offset > FLength) return hrInvalidCall;
  if (Size == 0) Size = FLength - Offset;
  if (Size > FLength - Offset) return hrInvalidCall;
  FReadOnly = Flags & lockReadOnly;
  // The first write of the whole buffer goes straight into the device's store: most buffers are
  // filled once and never read, and need no copy of their own (a large static object would
  // otherwise be held twice).
  if (!FData && !FStored && !FReadOnly && Offset == 0 && Size == FLength && Size > 0)
    if (void* Mapped = MapNewStore()) {
      FMapped = true;
      FLocked = true;
      FLockOffset = Offset;
      FLockSize = Size;
      *Data = Mapped;
      return hrOk;
    }
  // Otherwise the lock points into the CPU copy, made and filled from storage on first need.
  if (!HasCopy()) return hrOutOfMemory;
  FLocked = true;
  FLockOffset = Offset;
  FLockSize = Size;
  *Data = FData.get() + Offset;
  return hrOk;
}

THResult TGlVertexBuffer::Unlock() {
  if (!FLocked) return hrInvalidCall;
  FLocked = false;
  if (FMapped) {
    FMapped = false;
    if (!FDevice || !FName || !FDevice->MakeCurrent()) return hrOk;
    glBindBuffer(GL_COPY_WRITE_BUFFER, FName);
    // The driver lost what the mapping held: the buffer starts again from zeros, and says so.
    if (glUnmapBuffer(GL_COPY_WRITE_BUFFER) != GL_TRUE) {
      FDevice->Log("Vertex buffer contents lost by the driver; the buffer is zero again");
      // A mapped lock had no CPU copy, so after lost contents HasCopy allocates zeros; FStored is
      // cleared first so nothing is read back, and Store uploads them.
      FStored = false;
      HasCopy();
      Store();
      return hrOk;
    }
    FStored = true;
    FDrawn = false;
    return hrOk;
  }
  // Read-only and empty locks upload nothing, and a first write makes the storage through Store.
  // Later writes send only the locked range: offset 16, size 32 updates bytes 16 to 47.
  if (FReadOnly || !FDevice || !FName || FLockSize == 0 || !FDevice->MakeCurrent()) return hrOk;
  if (!FStored) {
    Store();
    return hrOk;
  }
  glBindBuffer(GL_COPY_WRITE_BUFFER, FName);
  if (FDrawn) {
    // Drawn from since the last write: new storage with the whole copy costs less than a wait.
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(FLength), FData.get(), GL_DYNAMIC_DRAW);
    FDrawn = false;
  } else {
    glBufferSubData(GL_COPY_WRITE_BUFFER, FLockOffset, FLockSize, FData.get() + FLockOffset);
  }
  return hrOk;
}

}  // namespace zelvo::gpu
