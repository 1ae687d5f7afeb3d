#include "msgcore/report/SystemErrorText.h"

#include <cerrno>
#include <string>

#include "msgcore/platform/FileSystem.h"

namespace msg {
namespace {

struct ErrnoText {
  int err;
  const char* text;
};

// EWOULDBLOCK is EAGAIN and ENOTSUP is EOPNOTSUPP on Linux; the Windows C runtime
// gives each its own value, with the same meaning. EDQUOT and ESTALE are missing from
// the Windows C runtime: no Windows error maps to them.
constexpr ErrnoText kTexts[] = {
    {ENOENT, "没有这个文件或目录"},
    {EACCES, "权限不足"},
    {EPERM, "不允许的操作"},
    {EROFS, "文件系统是只读的"},
    {ENOSPC, "磁盘空间不足"},
#ifdef EDQUOT
    {EDQUOT, "超出磁盘配额"},
#endif
    {EIO, "输入/输出错误"},
    {EISDIR, "这是一个目录"},
    {ENOTDIR, "路径中有一项不是目录"},
    {EEXIST, "文件已存在"},
    {EBUSY, "设备或资源正忙"},
    {ETXTBSY, "文件正被执行，无法写入"},
    {EMFILE, "本程序打开的文件过多"},
    {ENFILE, "系统中打开的文件过多"},
    {ENOMEM, "内存不足"},
    {EFBIG, "文件过大"},
    {EOVERFLOW, "文件过大，超出可处理的范围"},
    {ENAMETOOLONG, "文件名过长"},
    {ELOOP, "符号链接层数过多"},
    {EXDEV, "不能跨文件系统移动文件"},
    {EINVAL, "无效的参数"},
    {EAGAIN, "资源暂时不可用，请稍后再试"},
    {EINTR, "操作被中断"},
    {ENXIO, "没有这个设备或地址"},
    {ENODEV, "没有这个设备"},
#ifdef ESTALE
    {ESTALE, "网络文件句柄已失效"},
#endif
    {ETIMEDOUT, "连接超时"},
    {EOPNOTSUPP, "文件系统不支持此操作"},
    {ENOLCK, "没有可用的锁"},
    {ENOSYS, "系统不支持这项功能"},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, "资源暂时不可用，请稍后再试"},
#endif
#if ENOTSUP != EOPNOTSUPP
    {ENOTSUP, "文件系统不支持此操作"},
#endif
};

}  // namespace

std::string SystemErrorText(int err) {
  for (const ErrnoText& entry : kTexts) {
    if (entry.err == err) return entry.text;
  }
  std::string text = CLibraryErrorText(err);
  if (text.empty()) return "系统错误 " + std::to_string(err);
  return text;
}

}  // namespace msg
