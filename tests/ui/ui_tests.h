/*
 * Links the test groups to the one main that runs them: each group's source file defines its
 * function, and main calls them in turn with the same arguments and adds up what they return.
 */
#pragma once
// The desktop app's test groups; each returns QTest::qExec's count of failures.

int RunIniFileTests(int argc, char** argv);
int RunBurnWindowTests(int argc, char** argv);
int RunMainWindowTests(int argc, char** argv);
int RunDialogTests(int argc, char** argv);
int RunDataViewTests(int argc, char** argv);
int RunDataViewKeysTests(int argc, char** argv);
int RunDataViewFeedbackTests(int argc, char** argv);
int RunRecordTimesTests(int argc, char** argv);
int RunAudioViewTests(int argc, char** argv);
int RunDriveWindowTests(int argc, char** argv);
int RunExplorerPaneTests(int argc, char** argv);
int RunDragDropTests(int argc, char** argv);
int RunHelpTests(int argc, char** argv);
int RunNamesTests(int argc, char** argv);
