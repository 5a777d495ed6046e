#pragma once

// How long the run waits for each external tool before it stops it.
struct ToolLimits
{
    int deploymentMs = 30000;
    int runtimeCopyMs = 6000000;
    int repositoryMs = 6000000;
    int onlineInstallerMs = 600000;
    int offlineInstallerMs = 6000000;
    int archiveMs = 6000000;  // each archivegen of the payload's parts
};
