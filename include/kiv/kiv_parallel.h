/* Parallel tasks: a worker function run once in each of N workers, one in
   the calling thread and the others in worker threads that wait on a
   condition between runs. */
#ifndef KIV_PARALLEL_H
#define KIV_PARALLEL_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_sysparallel_task kiv_sysparallel_task;

/* Task flag: run every worker in the calling thread, one after another. */
#define KIV_SYSPARALLEL_CALLINGTHREAD 0x1
/* Priority bits: 8 time-critical worker threads, 4 priority 15. */
#define KIV_SYSPARALLEL_PRIORITY_TIMECRITICAL 8
#define KIV_SYSPARALLEL_PRIORITY_HIGH 4

/* A task of count workers (fewer than 1: the processor count; at most 64),
   each handed a worker record whose data is `data`. A kernel object, freed
   with freeobject or sysparallel_task_free. Null when it cannot be made. */
KIV_EXPORT kiv_sysparallel_task *sysparallel_task_new(void *data, void (*fn)(void *worker), kiv_int32 count);
/* Runs fn once in every worker and returns when all have finished: 0, -1 when
   the task is already running, -2 for a null task. */
KIV_EXPORT kiv_err sysparallel_task_execute(kiv_sysparallel_task *task);
KIV_EXPORT void sysparallel_task_free(kiv_sysparallel_task *task);
KIV_EXPORT kiv_int32 sysparallel_task_workercount(kiv_sysparallel_task *task);
KIV_EXPORT void sysparallel_task_setflags(kiv_sysparallel_task *task, kiv_uint32 flags);
KIV_EXPORT kiv_uint32 sysparallel_task_getflags(kiv_sysparallel_task *task);
/* The one-byte priority (bits above); takes effect for threads started later. */
KIV_EXPORT void sysparallel_task_setpriority(kiv_sysparallel_task *task, unsigned char priority);
KIV_EXPORT unsigned char sysparallel_task_getpriority(kiv_sysparallel_task *task);
/* A worker record's task data, index (0 is the calling thread's) and task. */
KIV_EXPORT void *sysparallel_worker_data(void *worker);
KIV_EXPORT kiv_int32 sysparallel_worker_index(void *worker);
KIV_EXPORT kiv_sysparallel_task *sysparallel_worker_task(void *worker);
/* The number of processors online. */
KIV_EXPORT kiv_int32 sysparallel_processorcount(void);

KIV_END_DECLS

#endif
