#!/bin/sh
# Installs every Debian package the build, the tests and the benchmarks need.
set -e
export DEBIAN_FRONTEND=noninteractive
PKGS="build-essential cmake ninja-build ccache mold pkg-config git clang-format
 qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql libqt6sql6-odbc
 libgtest-dev libgmock-dev googletest librapidcheck-dev
 libsqlite3-dev sqlite3 libpcre2-dev libssh-dev unixodbc unixodbc-dev libpq-dev libmariadb-dev
 postgresql postgresql-client mariadb-server mariadb-client
 odbc-postgresql odbc-mariadb libsqliteodbc tdsodbc
 openssh-server openssh-client
 python3 python3-dbf python3-dbfread
 openssl time cron
 fonts-dejavu-core xvfb xauth x11-utils
 libpugixml-dev libopenjp2-7-dev libopenjp2-tools qt6-pdf-dev qt6-image-formats-plugins"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  apt-get update -q
  # Don't let package scripts start the servers: the test script starts its own on loopback.
  printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
  apt-get install -y -q --no-install-recommends $missing
  rm -f /usr/sbin/policy-rc.d
fi
