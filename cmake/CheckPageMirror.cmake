# cmake -DPAGE_SCRIPT=FILE -DORIGIN=URL -P CheckPageMirror.cmake
# The page builds its game-data image addresses from the mirror origin it was built with
# (ui/vite.config.ts), and the program's content security policy admits only the origin of this
# build's LT_COMMUNITY_MIRROR_ORIGIN. Embedding a page built for another origin would leave every
# such image blocked, so the build stops instead.
file(READ "${PAGE_SCRIPT}" script)
string(FIND "${script}" "${ORIGIN}/latest/plugins/rcp-be-lol-game-data/global/default/v1" at)
if(at EQUAL -1)
  message(FATAL_ERROR
    "${PAGE_SCRIPT} was not built for the mirror origin ${ORIGIN}: rebuild the page with "
    "LT_COMMUNITY_MIRROR_ORIGIN=${ORIGIN} (cd ui && LT_COMMUNITY_MIRROR_ORIGIN=${ORIGIN} npm run build)")
endif()
