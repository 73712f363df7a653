#!/usr/bin/env bash
# Installs everything, starts the test servers, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
bash scripts/start-test-services.sh
export CORVANE_PG_CONNECTION=${CORVANE_PG_CONNECTION:-"Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=5432;Database=corvane_test;Uid=corvane_test;Pwd=corvane_test;"}
bash scripts/check-format.sh
python3 scripts/check-layers.py
bash scripts/build.sh -DCORVANE_WERROR=ON
if [ -x scripts/fuzz.sh ]; then bash scripts/fuzz.sh; fi
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600)
bash scripts/sanitize.sh
