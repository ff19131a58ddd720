#!/usr/bin/env bash
# Makes a local certificate authority and a server certificate for 127.0.0.1 and localhost.
# Usage: tools/make-local-certs.sh [DIR]   (default: build/certs)
# Idempotent: existing files are kept while the certificate is still valid for a day.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DIR=${1:-$ROOT/build/certs}
mkdir -p "$DIR"
cd "$DIR"

if [ -s ca.crt ] && [ -s ca.key ] && [ -s server.crt ] && [ -s server.key ] \
  && openssl x509 -in server.crt -noout -checkend 86400 >/dev/null 2>&1 \
  && openssl verify -CAfile ca.crt server.crt >/dev/null 2>&1; then
  echo "certificates in $(pwd) are up to date" >&2
  exit 0
fi

umask 077
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 -days 3650 \
  -subj "/CN=Flare Wisp local CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$tmp/ca.key" -out "$tmp/ca.crt" 2>/dev/null

openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
  -subj "/CN=localhost" -keyout "$tmp/server.key" -out "$tmp/server.csr" 2>/dev/null

cat >"$tmp/server.ext" <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost
EXT

openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.crt" -CAkey "$tmp/ca.key" -CAcreateserial \
  -days 825 -sha256 -extfile "$tmp/server.ext" -out "$tmp/server.crt" 2>/dev/null

# Private keys stay owner-only; certificates are public.
install -m 0600 "$tmp/ca.key" ca.key
install -m 0600 "$tmp/server.key" server.key
install -m 0644 "$tmp/ca.crt" ca.crt
install -m 0644 "$tmp/server.crt" server.crt
echo "wrote ca.crt, server.crt and server.key to $(pwd)" >&2
