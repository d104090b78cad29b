#include "support/AdministeredRoot.h"

#include <unistd.h>

namespace {

// Run by sh inside the new namespaces, as their root. /mnt becomes the new
// "/": its own tmpfs is owned by the namespace's root, as the real "/" is
// by the machine's. Links such as /bin -> usr/bin are made again; folders
// are bound with everything mounted under them (/dev/pts, /proc, ...).
constexpr const char* script = R"sh(set -e
policy=$1; shift
mount -t tmpfs -o mode=0755 pelloquin-root /mnt
for entry in /*; do
  name=${entry#/}
  [ "$name" = mnt ] && continue
  if [ -L "$entry" ]; then ln -s "$(readlink "$entry")" "/mnt/$name"
  elif [ -d "$entry" ]; then mkdir "/mnt/$name"; mount --rbind "$entry" "/mnt/$name"
  fi
done
mkdir -m 0755 /mnt/mnt /mnt/policy
cp -R "$policy"/. /mnt/policy/
chmod -R go-w /mnt/policy
exec /usr/sbin/chroot /mnt "$@"
)sh";

}  // namespace

bool AdministeredRoot::runningAsRoot()
{
    return ::geteuid() == 0;
}

QStringList AdministeredRoot::command(const QString& policyFolder, const QString& binary, const QStringList& arguments)
{
    // unshare and sh replace themselves (no --fork): the program keeps the
    // process id the test started.
    return QStringList{QStringLiteral("unshare"), QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                       QStringLiteral("--mount"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                       QString::fromLatin1(script), QStringLiteral("sh"), policyFolder, binary} +
           arguments;
}
